#pragma once
// The window "导入名单": the operator pastes participants, one a line, or picks a spreadsheet or text
// file, and imports them. Lines are trimmed; empty lines and texts already stored are skipped and counted. It is
// created once at start, shown modelessly from the participant list, and only hidden when closed.

#include "core/people/NameLogic.h"

#include "gui/widgets/ChildWindow.h"

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TfrmNameImport : public TChildWindow {
    Q_OBJECT
public:
    explicit TfrmNameImport(QWidget *parent = nullptr);

    // Handlers, public so the program's tests can drive them as the operator does.
    void btnImportClick();
    void mmNameChange();
    void btnCleanClick();
    // "从文件导入…": a list from an .xlsx, .csv or .txt file, imported as pasted lines are.
    void btnFileImportClick();

    // True while an import runs (it lets messages run between lines).
    bool Importing() const { return FImporting; }

Q_SIGNALS:
    // A run stored participants (or tried to): the participant list reloads.
    void namesStored();

private:
    // Controls, named as documented; tests find them by that objectName.
    QGroupBox *grp1;
    QWidget *pnl1;
    QLabel *lbl1;
    QLabel *lbl5;
    QLabel *lblRowCount;
    QPlainTextEdit *mmName;
    QGroupBox *grp2;
    QLabel *lbl2, *lbl3, *lbl4;
    QLabel *lblSaveCount, *lblRepeatCount, *lblEmptyCount;
    QPushButton *btnImport;
    QPushButton *btnClean;
    QPushButton *btnFileImport;

    void CreateControls();
    // The breaks the import splits at that the box keeps inside a line of its own (VT, FF, NEL, U+2028)
    // become the box's line breaks as they arrive, so the box shows the lines the import takes and its
    // line count is theirs. Only the text changed last is looked at.
    void BreakLinesAsTheImportDoes();
    int FChangedFrom = -1, FChangedTo = -1; // the text changed since the last look, -1 when none
    void ShowCounts();
    // Holds off the buttons and the text box while an import reads it.
    void SetInputHeld(bool held);
    // The import of people, pasted or from a file: counters, messages and the list's reload.
    void ImportPeopleOf(const QList<TImportPerson> &people);

    TImportCounts FCounts;
    bool FImporting = false;
};
