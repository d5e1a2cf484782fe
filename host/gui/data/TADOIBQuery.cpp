/*
 * Runs one SELECT, chosen by the connection's dialect, and copies its whole result as text into an
 * inner client dataset, which then serves the navigation and field calls. The texts must be set
 * first, since a parameter can be set only if some text names it. Open then parses the chosen
 * text, binds the values by position and reads the rows through a read-only connection. The
 * dataset is filled only after the last row has been read, so an Open that fails while reading
 * leaves no partial result in it.
 */
#include "data/TADOIBQuery.h"

#include "data/QueryDialect.h"
#include "data/ReadOnlyConnection.h"
#include "data/SqlStatement.h"
#include "data/dtmDBGeral.h"
#include "errors/HostError.h"

#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "core/Field.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Every result column travels as text, as the screens read it.
QVariant textCell(const QVariant &value)
{
    // A null becomes an empty variant, so it stays distinct from a stored empty text.
    if (value.isNull() || !value.isValid())
        return QVariant();
    return value.toString();
}

} // namespace

TADOIBQuery::TADOIBQuery(QObject *parent)
    : QObject(parent)
    , m_data(std::make_unique<TClientDataSet>())
{ }

TADOIBQuery::~TADOIBQuery() = default;

// Puts the object name, or "consulta" when there is none, before the text, so that the message
// tells which query failed.
void TADOIBQuery::fail(const QString &text) const
{
    const QString name = objectName().isEmpty() ? QStringLiteral("consulta") : objectName();
    MensErro(QStringLiteral("%1: %2").arg(name, text), false);
}

void TADOIBQuery::setDatabase(const QSqlDatabase &database)
{
    m_database = database;
    m_hasDatabase = true;
}

// A database given to setDatabase wins and is opened here on demand; without one the shared local
// connection is used, which also opens at its first use. Even asking for the statement text can
// therefore open a database.
QSqlDatabase TADOIBQuery::connection()
{
    if (m_hasDatabase) {
        if (!m_database.isOpen() && !m_database.open())
            fail(QStringLiteral("não foi possível abrir o banco de dados: %1")
                     .arg(m_database.lastError().text()));
        return m_database;
    }
    return dtmDBGeral::instance().database();
}

QString TADOIBQuery::statementText()
{
    const QSqlDatabase base = connection();
    return chooseStatementText(dialectForDriver(base.driverName(), base.databaseName()), m_sql,
                               m_sqlIb, m_sqlOracle, m_sqlMsSql);
}

TField *TADOIBQuery::addStringField(const QString &name, int size, const QString &label, int width,
                                    bool required)
{
    Q_UNUSED(required) // the rows are only read, so nothing is ever checked against it
    if (Active())
        fail(QStringLiteral("campos só podem ser declarados com a consulta fechada"));
    // A size of zero or less is raised to 1.
    TField *field = m_data->addField(name, FieldType::Text, std::max(size, 1));
    if (!label.isEmpty())
        field->setDisplayLabel(label);
    if (width > 0)
        field->setDisplayWidth(width);
    return field;
}

// Adds missing entries and removes none, so a value already set survives a change of texts, and
// references handed out by ParamByName stay valid.
void TADOIBQuery::syncParams()
{
    for (const QStringList *lines : {&m_sql, &m_sqlIb, &m_sqlOracle, &m_sqlMsSql}) {
        const QStringList names =
            SqlStatement::parse(lines->join(QLatin1Char('\n'))).parameterNames();
        for (const QString &name : names) {
            const bool known = std::any_of(m_params.cbegin(), m_params.cend(), [&](const auto &p) {
                return p->Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                m_params.push_back(std::make_unique<TQueryParam>(TQueryParam {name, QString()}));
        }
    }
}

QStringList TADOIBQuery::paramNames() const
{
    QStringList names;
    for (const QStringList *lines : {&m_sql, &m_sqlIb, &m_sqlOracle, &m_sqlMsSql}) {
        for (const QString &name :
             SqlStatement::parse(lines->join(QLatin1Char('\n'))).parameterNames()) {
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
    }
    return names;
}

TQueryParam &TADOIBQuery::ParamByName(const QString &name)
{
    // Checked against the current texts, because m_params may still hold names from earlier ones.
    if (!paramNames().contains(name, Qt::CaseInsensitive))
        fail(QStringLiteral("o parâmetro %1 não existe na consulta").arg(name));
    syncParams();
    for (const auto &param : m_params) {
        if (param->Name.compare(name, Qt::CaseInsensitive) == 0)
            return *param;
    }
    // fail does not return, which is why no return statement follows the loop.
    fail(QStringLiteral("o parâmetro %1 não existe na consulta").arg(name));
}

void TADOIBQuery::setParam(const QString &name, const QString &text)
{
    ParamByName(name).AsString = text;
}

void TADOIBQuery::Open()
{
    // An open query is left as it is; new texts or parameter values need a Close first.
    if (Active())
        return;
    const QSqlDatabase base = connection();
    const QString text =
        chooseStatementText(dialectForDriver(base.driverName(), base.databaseName()), m_sql,
                            m_sqlIb, m_sqlOracle, m_sqlMsSql);
    const SqlStatement statement = SqlStatement::parse(text);
    if (!statement.singleSelect)
        fail(statement.refusal);

    // The bind loop dereferences its lookup without testing for the end, so each name needs its
    // entry before that loop starts.
    syncParams();
    DataPacket packet;
    {
        // The inner block ends the query and frees its statement before the dataset receives the
        // rows.
        QSqlQuery query(readOnlyConnection(base));
        // The rows are read once and in order, so the driver need not keep them for moving back.
        query.setForwardOnly(true);
        if (!query.prepare(statement.positionalText))
            fail(query.lastError().text());
        for (int i = 0; i < statement.parameterOrder.size(); ++i) {
            const QString &name = statement.parameterOrder.at(i);
            const auto param = std::find_if(m_params.cbegin(), m_params.cend(), [&](const auto &p) {
                return p->Name.compare(name, Qt::CaseInsensitive) == 0;
            });
            // An unset parameter binds as empty text, so it matches no stored code.
            query.bindValue(
                i, (*param)->AsString.isNull() ? QString(QLatin1String("")) : (*param)->AsString);
        }
        if (!query.exec())
            fail(query.lastError().text());

        const QSqlRecord record = query.record();
        QList<QList<QVariant>> rows;
        // Widths start at 1, so a column with no rows or only empty values still gets a nonzero
        // size.
        QList<int> widths(record.count(), 1);
        while (query.next()) {
            QList<QVariant> row;
            row.reserve(record.count());
            for (int c = 0; c < record.count(); ++c) {
                const QVariant cell = textCell(query.value(c));
                widths[c] = std::max<int>(widths[c], int(cell.toString().size()));
                row.append(cell);
            }
            rows.append(row);
        }
        // next() returns false both at the end and on an error, so this test keeps a partial
        // result from passing as complete.
        if (query.lastError().isValid())
            fail(query.lastError().text());

        for (int c = 0; c < record.count(); ++c) {
            // A declared size never cuts a longer stored value: nothing read is lost.
            int size = widths[c];
            // A field declared with 10 whose longest value has 14 characters gets 14; declared
            // with 40, it stays at 40.
            if (const TField *declared = m_data->FindField(record.fieldName(c)))
                size = std::max(size, declared->Size());
            packet.addField(record.fieldName(c), FieldType::Text, size);
        }
        packet.reserveRows(int(rows.size()));
        for (const QList<QVariant> &row : rows)
            packet.appendRow(row);
    }
    m_data->setData(packet);
    m_data->First();
}

void TADOIBQuery::Close()
{
    m_data->Close();
}

bool TADOIBQuery::Active() const
{
    return m_data->Active();
}

void TADOIBQuery::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// A closed query counts as empty, so callers need not test Active first.
bool TADOIBQuery::IsEmpty() const
{
    return !Active() || m_data->IsEmpty();
}

int TADOIBQuery::RecordCount() const
{
    return Active() ? m_data->RecordCount() : 0;
}

void TADOIBQuery::First()
{
    m_data->First();
}

void TADOIBQuery::Next()
{
    m_data->Next();
}

void TADOIBQuery::Prior()
{
    m_data->Prior();
}

void TADOIBQuery::Last()
{
    m_data->Last();
}

bool TADOIBQuery::Eof() const
{
    return m_data->Eof();
}

bool TADOIBQuery::Bof() const
{
    return m_data->Bof();
}

bool TADOIBQuery::Locate(const QString &fieldName, const QString &value)
{
    if (!Active())
        fail(QStringLiteral("a consulta está fechada"));
    return m_data->Locate(fieldName, QVariant(value));
}

TField &TADOIBQuery::FieldByName(const QString &name)
{
    return *m_data->FieldByName(name);
}
