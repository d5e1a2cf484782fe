#include "DemoData.h"

#include "Log.h"
#include "PasswordHash.h"
#include "SchemaMigrations.h"
#include "SqlSupport.h"

#include <QSqlError>
#include <QStringList>

#include <vector>

namespace {

struct Branch
{
    const char *code;
    const char *name;
    const char *central; // nullptr: none
    bool isCentral;
};

const Branch branches[] = {
    {"0100", "CENTRAL NORTE", nullptr, true},    {"0200", "CENTRAL SUL", nullptr, true},
    {"0001", "FILIAL CENTRO", "0100", false},    {"0002", "FILIAL PORTO", "0100", false},
    {"0003", "FILIAL HOSPITAL", "0100", false},  {"0004", "FILIAL INDUSTRIA", "0100", false},
    {"0005", "FILIAL ESCOLA", "0200", false},    {"0006", "FILIAL SHOPPING", "0200", false},
    {"0007", "FILIAL AEROPORTO", "0200", false}, {"0008", "FILIAL AVULSA", nullptr, false},
};

struct Service
{
    const char *code;
    const char *name;
    QStringList items; // the service's pool of items
};

struct Item
{
    const char *code;
    const char *name;
    double cost; // cost type 1; type 2 is 5% above, type 3 3% below
};

const Item items[] = {
    {"IT001", "PAO FRANCES", 0.60},
    {"IT002", "CAFE COM LEITE", 0.90},
    {"IT003", "FRUTA DA ESTACAO", 1.20},
    {"IT004", "BOLO CASEIRO", 1.10},
    {"IT005", "IOGURTE", 1.40},
    {"IT006", "ARROZ", 0.80},
    {"IT007", "FEIJAO", 0.90},
    {"IT008", "FRANGO GRELHADO", 4.20},
    {"IT009", "CARNE ASSADA", 6.10},
    {"IT010", "PEIXE", 5.40},
    {"IT011", "SALADA VERDE", 1.00},
    {"IT012", "LEGUMES", 1.30},
    {"IT013", "SOPA", 2.10},
    {"IT014", "MASSA", 2.40},
    {"IT015", "SOBREMESA", 1.50},
    {"IT016", "SUCO NATURAL", 1.10},
    {"IT017", "CHA", 0.40},
};

const QList<Service> &services()
{
    static const QList<Service> list = {
        {"00001", "DESJEJUM", {"IT001", "IT002", "IT003", "IT004", "IT005", "IT016"}},
        {"00002",
         "ALMOÇO",
         {"IT006", "IT007", "IT008", "IT009", "IT010", "IT011", "IT012", "IT015"}},
        {"00003", "JANTAR", {"IT006", "IT008", "IT010", "IT011", "IT013", "IT014", "IT016"}},
        {"00004", "CEIA", {"IT001", "IT003", "IT005", "IT017"}},
    };
    return list;
}

constexpr int itemsPerDay = 4;

double itemCost(const QString &code)
{
    for (const Item &item : items) {
        if (code == QLatin1String(item.code))
            return item.cost;
    }
    return 0;
}

// The day's items: a window over the service's pool that moves with the day, so that every
// month sees the whole pool and its average cost stays near the pool's.
QStringList dayItems(const Service &service, QDate day, int branchIndex)
{
    QStringList chosen;
    const int pool = int(service.items.size());
    const int start = int((day.toJulianDay() + branchIndex) % pool);
    for (int i = 0; i < itemsPerDay && i < pool; ++i)
        chosen << service.items[(start + i) % pool];
    return chosen;
}

double expectedDailyCost(const Service &service)
{
    double sum = 0;
    for (const QString &item : service.items)
        sum += itemCost(item);
    return sum / double(service.items.size()) * std::min<int>(itemsPerDay, service.items.size());
}

bool servesCeia(const char *branch)
{
    return QLatin1String(branch) == QLatin1String("0003");
}

// Target factor of a branch's service: below 1 puts the menu outside its target; 0: none.
double targetFactor(const QString &branch, const QString &service)
{
    if ((branch == QLatin1String("0002") && service == QLatin1String("00002"))
        || (branch == QLatin1String("0004") && service == QLatin1String("00003"))
        || (branch == QLatin1String("0006") && service == QLatin1String("00001")))
        return 0.85;
    if (branch == QLatin1String("0007") && service == QLatin1String("00003"))
        return 0;
    return 1.20;
}

class Inserter
{
public:
    Inserter(const QSqlDatabase &database, const QString &sql)
        : m_query(database)
        , m_sql(sql)
    {
        if (!m_query.prepare(sql))
            throw DatabaseError(QStringLiteral("preparo dos dados de demonstração"),
                                m_query.lastError().text());
    }
    void operator()(const QVariantList &values)
    {
        for (const QVariant &value : values)
            m_query.addBindValue(value);
        if (!m_query.exec())
            throw DatabaseError(QStringLiteral("dados de demonstração (%1)").arg(m_sql.left(30)),
                                m_query.lastError().text());
    }

private:
    QSqlQuery m_query;
    QString m_sql;
};

// Inserts many rows per statement. A year of menus is some 40 000 rows: one round trip each
// makes --init-demo several times slower on PostgreSQL over TCP than on SQLite.
class BatchInserter
{
public:
    static constexpr int rowsPerStatement = 100; // 500 parameters at most: within SQLite's limit

    BatchInserter(const QSqlDatabase &database, const QString &table, const QStringList &columns)
        : m_database(database)
        , m_table(table)
        , m_columns(columns)
        , m_full(database)
    {
        prepare(m_full, rowsPerStatement);
    }
    void operator()(const QVariantList &values)
    {
        m_pending += values;
        if (++m_rows == rowsPerStatement)
            execute(m_full);
    }
    // Must be called before the commit: the last, partial batch is still pending.
    void flush()
    {
        if (m_rows == 0)
            return;
        QSqlQuery partial(m_database);
        prepare(partial, m_rows);
        execute(partial);
    }

private:
    void prepare(QSqlQuery &query, int rows) const
    {
        QStringList marks;
        for (int i = 0; i < int(m_columns.size()); ++i)
            marks << QStringLiteral("?");
        const QString row = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values << row;
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(m_table, m_columns.join(QStringLiteral(", ")),
                                     values.join(QStringLiteral(", ")));
        if (!query.prepare(sql))
            throw DatabaseError(
                QStringLiteral("preparo dos dados de demonstração (%1)").arg(m_table),
                query.lastError().text());
    }
    void execute(QSqlQuery &query)
    {
        for (const QVariant &value : std::as_const(m_pending))
            query.addBindValue(value);
        if (!query.exec())
            throw DatabaseError(QStringLiteral("dados de demonstração (%1)").arg(m_table),
                                query.lastError().text());
        m_pending.clear();
        m_rows = 0;
    }

    QSqlDatabase m_database;
    QString m_table;
    QStringList m_columns;
    QSqlQuery m_full;
    QVariantList m_pending;
    int m_rows = 0;
};

} // namespace

namespace DemoData {

void createOperator(const QSqlDatabase &database, const QString &code, const QString &name,
                    const QString &password, int iterations)
{
    const PasswordHash::Stored stored = PasswordHash::create(password, iterations);
    runQuery(database,
             QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, DSSENHAHASH, "
                            "DSSENHASALT, NRITERACOES, IDATIVO) VALUES (?, ?, ?, ?, ?, 'S')"),
             {code, name, QString::fromLatin1(stored.hashHex), QString::fromLatin1(stored.saltHex),
              stored.iterations},
             QStringLiteral("gravação do operador"));
}

bool fill(const QSqlDatabase &database, const QString &password, int iterations, QDate today)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    // Under the schema's lock, so that of two fills at once the second finds the first's data.
    WriteTransaction transaction(database, dialect);
    SchemaMigrations::lockSchema(database, dialect);
    {
        QSqlQuery query = runQuery(database, QStringLiteral("SELECT COUNT(*) FROM FILIAL"), {},
                                   QStringLiteral("leitura das filiais"));
        if (query.next() && query.value(0).toInt() > 0)
            return false;
    }

    runQuery(database,
             QStringLiteral("INSERT INTO PARAMGERAL (CDPARGERAL, IDUTCARDPADR) VALUES ('0001', "
                            "'S')"),
             {}, QStringLiteral("parâmetro geral"));

    Inserter branch(database,
                    QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, "
                                   "IDFILCENTPME, CDFILCENTPME) VALUES (?, ?, ?, ?)"));
    for (const Branch &b : branches)
        branch({QString::fromLatin1(b.code), QString::fromUtf8(b.name),
                b.isCentral ? QStringLiteral("S") : QStringLiteral("N"),
                b.central ? QVariant(QString::fromLatin1(b.central)) : QVariant()});

    Inserter costType(database,
                      QStringLiteral("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) "
                                     "VALUES (?, ?)"));
    costType({1, QStringLiteral("CUSTO MÉDIO")});
    costType({2, QStringLiteral("CUSTO PADRÃO")});
    costType({3, QStringLiteral("ÚLTIMO CUSTO")});

    Inserter item(database, QStringLiteral("INSERT INTO ITEMCARD (CDITEM, NMITEM) VALUES (?, ?)"));
    Inserter cost(database,
                  QStringLiteral("INSERT INTO CUSTOITEM (CDITEM, NRTIPOCUSTO, VRCUSTO) "
                                 "VALUES (?, ?, ?)"));
    for (const Item &i : items) {
        const QString code = QString::fromLatin1(i.code);
        item({code, QString::fromUtf8(i.name)});
        cost({code, 1, i.cost});
        cost({code, 2, std::round(i.cost * 105.0) / 100.0});
        // The juice has no "last cost": menus with it show IDZERADO for that type.
        if (code != QLatin1String("IT016"))
            cost({code, 3, std::round(i.cost * 97.0) / 100.0});
    }

    // Groups, operators and rights.
    Inserter group(database,
                   QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES "
                                  "(?, ?)"));
    group({QStringLiteral("01"), QStringLiteral("ADMINISTRAÇÃO")});
    group({QStringLiteral("02"), QStringLiteral("PLANEJAMENTO")});
    group({QStringLiteral("03"), QStringLiteral("SUPERVISÃO")});
    createOperator(database, QStringLiteral("ADMIN"), QStringLiteral("ADMINISTRADOR"), password,
                   iterations);
    createOperator(database, QStringLiteral("PLAN"), QStringLiteral("PLANEJADOR"), password,
                   iterations);
    createOperator(database, QStringLiteral("SUP"), QStringLiteral("SUPERVISOR"), password,
                   iterations);
    Inserter member(database,
                    QStringLiteral("INSERT INTO OPERGRUPOP (CDGRUPOPER, CDOPERADOR) "
                                   "VALUES (?, ?)"));
    member({QStringLiteral("01"), QStringLiteral("ADMIN")});
    member({QStringLiteral("02"), QStringLiteral("PLAN")});
    member({QStringLiteral("03"), QStringLiteral("SUP")});
    Inserter guard(database,
                   QStringLiteral("INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, "
                                  "NRORDEM) VALUES (?, ?, ?)"));
    guard({QStringLiteral("LRCD"), QStringLiteral("01"), 1});
    guard({QStringLiteral("LRCD"), QStringLiteral("03"), 2});
    guard({QStringLiteral("LCMR"), QStringLiteral("01"), 1});
    runQuery(database,
             QStringLiteral("INSERT INTO TIPOAUTORIZ (NRTIPOAUTORIZ, CDTIPOAUTORIZ, CDGRUPOPER) "
                            "VALUES (9, 'LIBERACAO_CARDAPIO', '03')"),
             {}, QStringLiteral("tipo de autorização"));
    Inserter right(database,
                   QStringLiteral("INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES "
                                  "(?, ?)"));
    for (const Branch &b : branches) {
        const QString code = QString::fromLatin1(b.code);
        right({QStringLiteral("ADMIN"), code});
        right({QStringLiteral("SUP"), code});
        // The planner works for the northern central only (and the branch without one).
        const QString central = QString::fromLatin1(b.central ? b.central : b.code);
        if (central == QLatin1String("0100") || code == QLatin1String("0008"))
            right({QStringLiteral("PLAN"), code});
    }

    // Services, targets, restrictions and a year of menus.
    Inserter service(database,
                     QStringLiteral("INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, "
                                    "NMSERVICO) VALUES (?, ?, ?)"));
    Inserter target(database,
                    QStringLiteral("INSERT INTO METACUSTO (CDFILIAL, CDSERVFILI, "
                                   "NRTIPOCUSTO, VRMETA) VALUES (?, ?, ?, ?)"));
    BatchInserter menu(
        database, QStringLiteral("CARDAPIO"),
        {QStringLiteral("CDFILIAL"), QStringLiteral("CDSERVFILI"), QStringLiteral("DTCARDAPIO")});
    BatchInserter menuItem(database, QStringLiteral("ITEMCARDAPIO"),
                           {QStringLiteral("CDFILIAL"), QStringLiteral("DTCARDAPIO"),
                            QStringLiteral("CDSERVFILI"), QStringLiteral("CDITEM"),
                            QStringLiteral("QTITEM")});
    const QDate thisMonth(today.year(), today.month(), 1);
    const QDate firstDay = thisMonth.addMonths(-6);
    const QDate endDay = thisMonth.addMonths(6); // exclusive
    int branchIndex = 0;
    for (const Branch &b : branches) {
        if (b.isCentral)
            continue;
        ++branchIndex;
        const QString branchCode = QString::fromLatin1(b.code);
        for (const Service &s : services()) {
            const QString serviceCode = QString::fromLatin1(s.code);
            if (serviceCode == QLatin1String("00004") && !servesCeia(b.code))
                continue;
            service({branchCode, serviceCode, QString::fromUtf8(s.name)});
            const double factor = targetFactor(branchCode, serviceCode);
            if (factor > 0) {
                const double base = expectedDailyCost(s) * factor;
                for (int type = 1; type <= 3; ++type)
                    target({branchCode, serviceCode, type,
                            std::round(base * (type == 2 ? 1.05 : 1.0) * 100.0) / 100.0});
            }
            for (QDate day = firstDay; day < endDay; day = day.addDays(1)) {
                const QVariant dayParam = SqlDialect::dateParam(day);
                menu({branchCode, serviceCode, dayParam});
                for (const QString &itemCode : dayItems(s, day, branchIndex))
                    menuItem({branchCode, dayParam, serviceCode, itemCode, 1.0});
            }
        }
    }
    menu.flush();
    menuItem.flush();
    // The hospital's lunch has a cost ceiling below its menus' cost; the centre's dinner
    // contract excludes fish.
    runQuery(database,
             QStringLiteral("INSERT INTO RESTRCONTRATO (CDFILIAL, CDSERVFILI, VRTETOCUSTO) VALUES "
                            "('0003', '00002', ?)"),
             {std::round(expectedDailyCost(services()[1]) * 90.0) / 100.0},
             QStringLiteral("restrição contratual"));
    runQuery(database,
             QStringLiteral("INSERT INTO RESTRCONTRATO (CDFILIAL, CDSERVFILI, VRTETOCUSTO) VALUES "
                            "('0001', '00003', NULL)"),
             {}, QStringLiteral("restrição contratual"));
    runQuery(database,
             QStringLiteral("INSERT INTO RESTRITEM (CDFILIAL, CDSERVFILI, CDITEM) VALUES ('0001', "
                            "'00003', 'IT010')"),
             {}, QStringLiteral("item excluído pelo contrato"));
    transaction.commit();
    Log::info(QStringLiteral("demo dataset created (%1 to %2)")
                  .arg(firstDay.toString(Qt::ISODate), endDay.addDays(-1).toString(Qt::ISODate)));
    return true;
}

} // namespace DemoData
