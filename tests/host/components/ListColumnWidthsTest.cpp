#include "GuiTestFixture.h"
#include "components/ListDialogRequest.h"
#include "components/LookupDialog.h"
#include "components/MultiSelectDialog.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

#include <memory>

namespace {

struct ListCase
{
    const char *name;
    QStringList headings;
    QList<int> displayWidths; // characters, as the fields declare them
    QList<QStringList> rows;
};

// Lists like the release screen's: the branches of a central and the services of its branches,
// with short display widths for codes and headings longer than the codes.
QList<ListCase> listCases()
{
    return {
        {"branches",
         {QStringLiteral("Código"), QStringLiteral("Nome")},
         {6, 45},
         {{QStringLiteral("0001"), QStringLiteral("FILIAL CENTRO")},
          {QStringLiteral("AB12"), QStringLiteral("FILIAL HOSPITAL REGIONAL DO LITORAL NORTE")}}},
        {"services",
         {QStringLiteral("IDMARCADO"), QStringLiteral("Filial"), QStringLiteral("Código"),
          QStringLiteral("Serviço")},
         {1, 30, 5, 40},
         {{QStringLiteral("N"), QStringLiteral("FILIAL CENTRO"), QStringLiteral("00001"),
           QStringLiteral("ALMOÇO")},
          {QStringLiteral("N"), QStringLiteral("FILIAL HOSPITAL REGIONAL NORTE"),
           QStringLiteral("00002"), QStringLiteral("JANTAR DOS FUNCIONÁRIOS DO TURNO DA NOITE")}}},
    };
}

class ListColumnWidths : public GuiTestFixture
{
protected:
    DialogRequest requestFor(const ListCase &c)
    {
        m_model = std::make_unique<QStandardItemModel>();
        m_model->setHorizontalHeaderLabels(c.headings);
        QStringList keys;
        for (const QStringList &row : c.rows) {
            QList<QStandardItem *> items;
            for (const QString &value : row)
                items.append(new QStandardItem(value));
            m_model->appendRow(items);
            keys.append(row.first());
        }
        DialogRequest request;
        request.model = m_model.get();
        request.title = QString::fromLatin1(c.name);
        QVariantList widths;
        for (int width : c.displayWidths)
            widths.append(width);
        request.extra.insert(QLatin1String(ListDialogExtra::ColumnWidths), widths);
        request.extra.insert(QLatin1String(ListDialogExtra::Keys), keys);
        return request;
    }

    // What a column needs at least: its heading with the header's margins, and each value with
    // the item's margins and, in the first column of a multi-select list, the check box.
    static int leastWidth(const QTableView &table, const ListCase &c, int column, bool checks)
    {
        const QStyle *style = table.style();
        const int itemMargins =
            2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table);
        int least = table.horizontalHeader()->fontMetrics().horizontalAdvance(c.headings.at(column))
            + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &table);
        for (const QStringList &row : c.rows) {
            int value = table.fontMetrics().horizontalAdvance(row.at(column)) + itemMargins;
            if (checks && column == 0)
                value += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &table);
            least = qMax(least, value);
        }
        return least;
    }

    static void expectWholeColumns(QDialog &dialog, QTableView &table, const ListCase &c,
                                   bool checks)
    {
        GuiTestFixture::processEvents();
        for (int column = 0; column < c.headings.size(); ++column) {
            SCOPED_TRACE(c.headings.at(column).toStdString());
            EXPECT_GE(table.columnWidth(column), leastWidth(table, c, column, checks));
        }
        EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0)
            << "no sideways scrolling in a dialog " << dialog.width() << " wide";
    }

    std::unique_ptr<QStandardItemModel> m_model;
};

TEST_F(ListColumnWidths, EveryColumnShowsItsHeadingAndValuesWithoutScrollingSideways)
{
    for (const ListCase &c : listCases()) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("multi-select");
            MultiSelectDialog dialog(requestFor(c));
            ASSERT_TRUE(showAndActivate(&dialog));
            expectWholeColumns(dialog, *dialog.table(), c, true);
        }
        {
            SCOPED_TRACE("lookup");
            LookupDialog dialog(requestFor(c));
            ASSERT_TRUE(showAndActivate(&dialog));
            expectWholeColumns(dialog, *dialog.table(), c, false);
        }
    }
}

TEST_F(ListColumnWidths, TheDisplayWidthIsWhereAColumnStarts)
{
    // A short value in a wide field keeps the field's width.
    const ListCase c {"wide field",
                      {QStringLiteral("Nome"), QStringLiteral("X")},
                      {40, 2},
                      {{QStringLiteral("A"), QStringLiteral("B")}}};
    LookupDialog dialog(requestFor(c));
    ASSERT_TRUE(showAndActivate(&dialog));
    EXPECT_GE(dialog.table()->columnWidth(0),
              40 * dialog.table()->fontMetrics().averageCharWidth());
}

} // namespace
