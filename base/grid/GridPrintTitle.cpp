/*
 * Maps one of the TDM's datasets to the title printed above its grid, choosing the print or the
 * preview text, and gives the date line that ends a printout.
 */
#include "base/grid/GridPrintTitle.h"

#include "base/data/EditDataSet.h"
#include "base/data/ReadDataSet.h"
#include "base/data/TDM.h"
#include "report/ProtocolTable.h"

#include <QDate>
#include <QLocale>

namespace base {

QString gridPrintTitle(const TDM &dm, const DataSet *dataSet, PrintUse use)
{
    struct Title
    {
        const DataSet *dataSet;
        const char *print;
        const char *preview;
    };
    const Title titles[] = {
        {dm.ADOTip, "Архив - Список счетчиков", "Типы счетчиков"},
        {dm.ADOTest, "Архив - Список тестов", "Список тестов"},
        {dm.ADOTestPoint, "Архив - Параметры поверки", "Тесты - Параметры поверки"},
        {dm.ADOMeasure, "Архив - Список проведенных поверок", "Архив - Список проведенных поверок"},
        {dm.ADOPosition, "Архив - Результаты проведения поверок", "Архив - Результаты проведения поверок"},
        {dm.ADOResult, "Архив - Результаты проведения поверок в точках",
         "Архив - Результаты проведения поверок в точках"},
    };
    // Matching is by pointer identity against the TDM's members; any other dataset gets an empty
    // title.
    for (const Title &t : titles)
        if (t.dataSet == dataSet)
            return QString::fromUtf8(use == PrintUse::Print ? t.print : t.preview);
    return {};
}

QString printDate()
{
    return reports::protocolDate(QLocale::system(), QDate::currentDate());
}

} // namespace base
