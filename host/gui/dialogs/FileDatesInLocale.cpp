#include "dialogs/FileDatesInLocale.h"

#include <QFileSystemModel>
#include <QLocale>

namespace {

// The column of the modification date in the file system model.
constexpr int dateColumn = 3;

} // namespace

QVariant FileDatesInLocale::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role == Qt::DisplayRole && files && index.column() == dateColumn) {
        const QDateTime modified = files->lastModified(mapToSource(index));
        if (modified.isValid())
            return QLocale().toString(modified, QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
}
