// The table chooser of "Экспорт" ("Сохранение таблицы"): the tables the chosen database or
// workbook already has, and the name of the new one.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace base {

class SFTable : public QDialog
{
    Q_OBJECT
public:
    explicit SFTable(QWidget *parent = nullptr);

    /// Ready for one target: `listCaption` above its `tables` (the first one selected), the
    /// name emptied and editable.
    void prepare(const QString &listCaption, const QStringList &tables);
    /// The name typed for the new table, without surrounding blanks.
    QString tableName() const;

    QLabel *LTables;          ///< "Таблицы базы "…"" / "Таблицы книги "…""
    QListWidget *ListBoxTable;
    QLabel *LNewTable;        ///< "Новая таблица"
    QLineEdit *ETable;
    QPushButton *BOk, *BCancel;
};

} // namespace base
