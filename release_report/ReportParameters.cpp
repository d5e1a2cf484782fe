// What the report's rows were chosen by, for the heading of every page and the CSV file.

#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"

#include "core/ClientDataSet.h"
#include "core/FormatDateTime.h"
#include "core/SelectionString.h"

#include "components/TDateEditPlus.h"

#include <QComboBox>
#include <QLineEdit>

#include <stdexcept>

namespace {

constexpr int maskLimit = 15;
constexpr int branchKeyLength = 4;

// A selection string as a planner reads it: "todas" for all, else the codes. A string that does
// not parse is shown as it is rather than hidden.
QString describeBranches(const QString &selection)
{
    try {
        const Selection parsed = parseSelection(selection);
        if (parsed.all)
            return QStringLiteral("todas");
        return parsed.codes.join(QStringLiteral(", "));
    } catch (const std::exception &) {
        return selection;
    }
}

// Service keys are the branch code followed by the service code: listed by branch,
// "0001 (00001, 00002), 0002 (00001)".
QString describeServices(const QString &selection)
{
    try {
        const Selection parsed = parseSelection(selection);
        if (parsed.all)
            return QStringLiteral("todos");
        QStringList branches;
        QList<QStringList> services;
        for (const QString &key : parsed.codes) {
            const QString branch = key.left(branchKeyLength);
            qsizetype at = branches.indexOf(branch);
            if (at < 0) {
                branches << branch;
                services << QStringList();
                at = branches.size() - 1;
            }
            services[at] << key.mid(branchKeyLength);
        }
        QStringList parts;
        for (qsizetype i = 0; i < branches.size(); ++i)
            parts << QStringLiteral("%1 (%2)").arg(branches.at(i),
                                                   services.at(i).join(QStringLiteral(", ")));
        return parts.join(QStringLiteral(", "));
    } catch (const std::exception &) {
        return selection;
    }
}

} // namespace

QHash<QString, QString> TfrmRelCardNLib::reportParameters()
{
    const ReleaseSelection selection = releaseScreen().releaseSelection();
    // The filter the rows carry, not the boxes: a save keeps to the last fetch's filter, and the
    // log has none.
    QString filter = QStringLiteral("Liberado e não liberado");
    if (cdsServico->Filtered()) {
        if (cdsServico->Filter().contains(QStringLiteral("'S'")))
            filter = QStringLiteral("Liberado");
        else if (cdsServico->Filter().contains(QStringLiteral("'N'")))
            filter = QStringLiteral("Não liberado");
    }
    QString central = selection.central.trimmed();
    const QString centralName = selection.centralName.trimmed();
    if (!centralName.isEmpty())
        central += QStringLiteral(" - ") + centralName;
    return {
        {QStringLiteral("costType"), selection.costTypeName},
        {QStringLiteral("month"),
         FormatDateTime(selection.monthMask.left(maskLimit), selection.firstDay.startOfDay())},
        {QStringLiteral("selection"),
         QStringLiteral("Central: %1   Filiais: %2   Serviços: %3")
             .arg(central, describeBranches(selection.branches),
                  describeServices(selection.services))},
        {QStringLiteral("filter"), filter},
    };
}
