#pragma once

#include "data/TDataSource.h"
#include "host_export.h"

#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>

// Lookup button next to an edit: lists its data source (opened when closed) in a modal list and
// puts the dataset on the row the user picks. Takes no keyboard focus.
//
// A click runs, through the event guard: OnBeforePesq (a failure there, or the flag set to
// false, ends the lookup); the list, or EmptyError as an error when the source has no row; on a
// pick the dataset's current row, the focus back in the associated edit, then OnAfterPesq.
// Cancelling the list does nothing.
class HOST_EXPORT TBtnPesquisa : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle)
    Q_PROPERTY(QString EmptyError READ EmptyError WRITE setEmptyError)

public:
    explicit TBtnPesquisa(QWidget *parent = nullptr);

    QWidget *Associate() const { return m_associate; }
    void setAssociate(QWidget *edit) { m_associate = edit; }
    QString Title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    TDataSource *DataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *source) { m_dataSource = source; }
    QString EmptyError() const { return m_emptyError; }
    void setEmptyError(const QString &text) { m_emptyError = text; }

    std::function<void(QObject *sender, bool &flag)> OnBeforePesq;
    std::function<void(QObject *sender)> OnAfterPesq;

    // The lookup itself, without the guard: failures propagate. True when a row was picked.
    bool execute();

private:
    QPointer<QWidget> m_associate;
    QString m_title;
    QPointer<TDataSource> m_dataSource;
    QString m_emptyError;
};
