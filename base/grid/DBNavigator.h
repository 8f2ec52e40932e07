// The record navigator on a window's toolbar: first, prior, next, last, insert, delete, post
// and cancel, acting on the dataset the window binds it to (that of the grid entered last).
// Delete only signals: each window deletes in its own way (questions, archive checks).
#pragma once

#include <QToolBar>

namespace base {

class DataSet;

class DBNavigator : public QToolBar
{
    Q_OBJECT
public:
    explicit DBNavigator(QWidget *parent = nullptr);

    void bind(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }

    QAction *DataSetFirst1;  ///< "Первая запись"
    QAction *DataSetPrior1;  ///< "Предыдущая запись"
    QAction *DataSetNext1;   ///< "Следующая запись"
    QAction *DataSetLast1;   ///< "Последняя запись"
    QAction *DataSetInsert1; ///< "Добавить запись", Insert
    QAction *DataSetDelete1; ///< "Удалить запись", Ctrl+Del: the window's delete
    QAction *DataSetPost1;   ///< "Сохранить изменения"
    QAction *DataSetCancel1; ///< "Отмена"

private:
    QAction *addNavigatorAction(const QString &name, const QString &symbol, const QString &hint);
    void updateActions();

    DataSet *m_dataSet = nullptr;
    QList<QMetaObject::Connection> m_bound;
};

} // namespace base
