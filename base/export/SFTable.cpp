/*
 * Builds the "Сохранение таблицы" dialog: a captioned list of the target's existing tables, a
 * field for the new table's name, and OK and Cancel buttons that accept or reject the dialog. The
 * constructor lays out the widgets once, and prepare() refills and resets them before each
 * showing. OK is enabled only while the trimmed name is non-empty, and tableName() returns that
 * same trimmed text.
 */
#include "base/export/SFTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace base {

SFTable::SFTable(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SFTable"));
    setWindowTitle(QStringLiteral("Сохранение таблицы"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    LTables = new QLabel(this);
    LTables->setObjectName(QStringLiteral("LTables"));
    ListBoxTable = new QListWidget(this);
    ListBoxTable->setObjectName(QStringLiteral("ListBoxTable"));
    // The caption stays empty until prepare() sets it, and its buddy sends the focus to the list.
    LTables->setBuddy(ListBoxTable);
    LNewTable = new QLabel(QStringLiteral("Новая таблица"), this);
    LNewTable->setObjectName(QStringLiteral("LNewTable"));
    ETable = new QLineEdit(this);
    ETable->setObjectName(QStringLiteral("ETable"));
    ETable->setAccessibleName(LNewTable->text());
    LNewTable->setBuddy(ETable);

    BOk = new QPushButton(QStringLiteral("ОК"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    BCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BCancel->setObjectName(QStringLiteral("BCancel"));
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    // A table needs a name: "ОК" waits for one, so the panel is not left to start again.
    connect(ETable, &QLineEdit::textChanged, this, [this] { BOk->setEnabled(!tableName().isEmpty()); });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addWidget(BCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LTables);
    layout->addWidget(ListBoxTable);
    layout->addWidget(LNewTable);
    layout->addWidget(ETable);
    layout->addLayout(buttons);
}

void SFTable::prepare(const QString &listCaption, const QStringList &tables)
{
    // The title is set again so that each showing starts from the same caption.
    setWindowTitle(QStringLiteral("Сохранение таблицы"));
    LTables->setText(listCaption);
    ListBoxTable->setAccessibleName(listCaption);
    ListBoxTable->clear();
    ListBoxTable->addItems(tables);
    if (ListBoxTable->count() > 0)
        ListBoxTable->setCurrentRow(0);
    LNewTable->setText(QStringLiteral("Новая таблица"));
    ETable->clear();
    // OK is disabled here because clearing an already empty field emits no textChanged, and at the
    // first showing the button is still enabled from construction.
    BOk->setEnabled(false);
    ETable->setReadOnly(false);
    ETable->setFocus();
}

QString SFTable::tableName() const
{
    return ETable->text().trimmed();
}

} // namespace base
