#pragma once

#include "host_export.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TClientDataSet;
class TField;

// A parameter of a query, set as text before it opens.
struct HOST_EXPORT TQueryParam
{
    QString Name;
    QString AsString;
};

// Read-only query with one statement text per database dialect. The text that runs is the one
// of the connection's dialect, or SQL when that one is blank. Parameters (":NAME") come from the
// texts and are bound as text; only a single SELECT runs, on a connection that cannot write.
// The rows land in an inner client dataset, which a data source can show.
//
// Failures (a refused text, an unknown parameter, a database error) raise EHostError, not shown
// yet, so the event guard reports them.
class HOST_EXPORT TADOIBQuery : public QObject
{
    Q_OBJECT

public:
    explicit TADOIBQuery(QObject *parent = nullptr);
    ~TADOIBQuery() override;

    // Statement texts, one line per entry; changing them while open takes effect at the next
    // Open.
    QStringList &SQL() { return m_sql; }
    QStringList &SQL_IB() { return m_sqlIb; }
    QStringList &SQL_ORACLE() { return m_sqlOracle; }
    QStringList &SQL_MSSQL() { return m_sqlMsSql; }
    void setSQL(const QStringList &lines) { m_sql = lines; }
    void setSQL_IB(const QStringList &lines) { m_sqlIb = lines; }
    void setSQL_ORACLE(const QStringList &lines) { m_sqlOracle = lines; }
    void setSQL_MSSQL(const QStringList &lines) { m_sqlMsSql = lines; }

    // The connection to read through; by default the shared local one (dtmDBGeral).
    void setDatabase(const QSqlDatabase &database);
    // The text that runs on the current connection.
    QString statementText();

    // Declares a result field: a text of at most size characters, with its display label and
    // width (characters; 0 keeps the default). Only while closed.
    TField *addStringField(const QString &name, int size, const QString &label = QString(),
                           int width = 0, bool required = false);

    // Parameters named in any of the texts, in order of first appearance.
    QStringList paramNames() const;
    TQueryParam &ParamByName(const QString &name);
    void setParam(const QString &name, const QString &text);

    void Open();
    void Close();
    bool Active() const;
    void setActive(bool active);
    bool IsEmpty() const;
    int RecordCount() const;
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const;
    bool Bof() const;
    // Moves to the first row whose field equals the value exactly (case-sensitive).
    bool Locate(const QString &fieldName, const QString &value);
    // A field of the current row; reads as empty text when the result is empty.
    TField &FieldByName(const QString &name);

    // The rows as a client dataset (a data source shows this).
    TClientDataSet *dataSet() const { return m_data.get(); }

private:
    QSqlDatabase connection();
    void syncParams();
    [[noreturn]] void fail(const QString &text) const;

    QStringList m_sql;
    QStringList m_sqlIb;
    QStringList m_sqlOracle;
    QStringList m_sqlMsSql;
    std::vector<std::unique_ptr<TQueryParam>> m_params; // stable addresses for ParamByName
    bool m_hasDatabase = false;
    QSqlDatabase m_database;
    std::unique_ptr<TClientDataSet> m_data;
};
