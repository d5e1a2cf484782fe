/*
 * Checks that list dialogs open with columns wide enough for their headings and values. Sample
 * lists are turned into dialog requests over an item model; the multi-select and the lookup dialog
 * are each shown with them, and the table is then measured for cut-off columns. A last test checks
 * the lower bound, where the declared display width is larger than the content.
 */
#include "ColumnFitCheck.h"
#include "GuiTestFixture.h"
#include "components/ListDialogRequest.h"
#include "components/LookupDialog.h"
#include "components/MultiSelectDialog.h"

#include <QStandardItemModel>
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
    // The declared widths are too short on purpose: IDMARCADO has nine characters over a width of
    // 1, and the second branch code and name sit beside a short pair.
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
    // Builds the model and a request that points to it. A further call replaces the model, so a
    // dialog made from an earlier request must be gone by then; the tests keep each dialog in a
    // scope of its own.
    DialogRequest requestFor(const ListCase &c)
    {
        m_model = std::make_unique<QStandardItemModel>();
        m_model->setHorizontalHeaderLabels(c.headings);
        QStringList keys;
        for (const QStringList &row : c.rows) {
            QList<QStandardItem *> items;
            // appendRow() below hands the items over to the model, which deletes them.
            for (const QString &value : row)
                items.append(new QStandardItem(value));
            m_model->appendRow(items);
            // The first value of the row serves as its key. In the services list that is "N"
            // twice, which does no harm here because the tests never choose a row.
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

    static void expectWholeColumns(QDialog &dialog, QTableView &table)
    {
        // Pending layout and resize events have to run first, or the widths measured would not be
        // the final ones.
        GuiTestFixture::processEvents();
        const QStringList cut = columnsCutOff(table);
        EXPECT_TRUE(cut.isEmpty()) << "dialog " << dialog.width()
                                   << " wide: " << cut.join(QStringLiteral("; ")).toStdString();
    }

    // Owned by the fixture because the request carries a bare pointer; it has to outlive the
    // dialog.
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
            expectWholeColumns(dialog, *dialog.table());
        }
        {
            SCOPED_TRACE("lookup");
            LookupDialog dialog(requestFor(c));
            ASSERT_TRUE(showAndActivate(&dialog));
            expectWholeColumns(dialog, *dialog.table());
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
    // The heading "Nome" and the value "A" need far less than 40 average characters, so a column
    // sized to its content alone fails here.
    EXPECT_GE(dialog.table()->columnWidth(0),
              40 * dialog.table()->fontMetrics().averageCharWidth());
}

} // namespace
