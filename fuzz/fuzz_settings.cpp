// The settings file reader and writer and the colour text form on any file content: nothing raises or
// crashes, a written value reads back as written, and a write never disturbs another key.

#include "FuzzSupport.h"

#include "core/common/Convert.h"
#include "core/settings/IniHelper.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath("Config.ini");
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }

    // Readers on whatever the file holds.
    const QStringList parts = FuzzParts(data, size, 3);
    for (const QString &key : {QString("MainTitle"), QString("NotAllowRepeat"), parts[0]}) {
        ReadIniString("Main", key, "def", file);
        ReadIniInteger("Main", key, 7, file);
        ReadIniBool("Main", key, true, file);
    }

    // The colour form: a colour's text reads back as the same colour.
    try {
        const TColor color = StringToColor(parts[1]);
        FUZZ_CHECK(StringToColor(ColorToString(color)) == color);
    } catch (const EConvertError &) {
    }
    TryStrToInt(parts[1]);

    // A write that is accepted reads back exactly (within the value limit), and leaves another key be.
    const QString before = ReadIniString("Main", "Other", "<none>", file);
    const QString value = parts[2].left(2047).trimmed();
    if (WriteIniString("Main", "FuzzKey", value, file)) {
        QString expected = value;
        if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
            expected.back() == expected.front())
            expected = expected.mid(1, expected.size() - 2);
        FUZZ_CHECK(ReadIniString("Main", "FuzzKey", "<none>", file) == expected);
        FUZZ_CHECK(ReadIniString("Main", "Other", "<none>", file) == before);
    }
    return 0;
}
