// Statement quoting against the real enciphered database: any text stored as a participant comes back
// exactly as stored and is found by the duplicate check; a text that cannot be stored is refused with a
// clear message; no text ever changes what a statement does (exactly one row more, nothing else touched).

#include "FuzzSupport.h"

#include "core/common/DataFolder.h"
#include "core/data/LuckyHelper.h"
#include "core/data/SqliteHelper.h"

#include <QTemporaryDir>

#include <memory>

namespace {

int Count(const QString &sql)
{
    return static_cast<int>(QueryTable(sql)->FieldAsInteger(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static QString lastError;
    static bool ready = [] {
        DataFolder::SetProgramDir(dir.path());
        SetSqlErrorDisplay([](const QString &text) { lastError = text; });
        return ProvisionDataFolder().isEmpty();
    }();
    FUZZ_CHECK(ready);
    // One transaction for the whole run keeps the disk out of the loop; chunks commit now and then.
    static TSQLiteBatch batch;

    const QString text = (size > 0 && (data[0] & 1)) ? FuzzUtf16(data + 1, size - 1) : FuzzText(data, size);
    const int before = Count("select count(*) from tb_Name");
    const int prizes = Count("select count(*) from tb_Prize");
    lastError.clear();

    bool stored = false;
    try {
        stored = InsertName(text);
    } catch (const ESQLiteException &e) {
        FUZZ_CHECK(!e.Message().isEmpty());
    }
    if (!stored) {
        // Only a text holding NUL or a broken character may be refused, and never silently.
        FUZZ_CHECK(text.contains(QChar(0)) || !text.isValidUtf16());
        FUZZ_CHECK(!lastError.isEmpty());
        FUZZ_CHECK(Count("select count(*) from tb_Name") == before);
        return 0;
    }
    batch.RowDone();
    FUZZ_CHECK(Count("select count(*) from tb_Name") == before + 1);
    FUZZ_CHECK(Count("select count(*) from tb_Prize") == prizes);
    const auto row = QueryTable("select Title from tb_Name where id = (select max(id) from tb_Name)");
    FUZZ_CHECK(row->FieldAsString(0) == text);
    FUZZ_CHECK(NameExists(text));
    return 0;
}
