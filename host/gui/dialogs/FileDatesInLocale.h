#pragma once

#include <QIdentityProxyModel>

// The file dialog's list with the files' dates in the product's locale: Qt writes them in the
// desktop's, which may be another language than every other text of the dialog.
class FileDatesInLocale : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
