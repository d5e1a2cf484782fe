/*
 * Fills a database that has no branches yet with a demo dataset: branches, items and their costs,
 * operators with their rights, services with targets, three months of menus, contract restrictions
 * and some releases already made. The constant tables at the top are the source, and apart from
 * the password hashes the rows follow from them and from the given day. fill does the work in one
 * transaction under the schema's lock. Its order matters: the menu batches must be flushed before
 * the earlier releases are recorded, because those take their costs from the menus as read back
 * from the database.
 */
#include "appserver/DemoData.h"

#include "appserver/Log.h"
#include "appserver/MenuScope.h"
#include "appserver/MonthMenus.h"
#include "appserver/PasswordHash.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"

#include <QDateTime>
#include <QSqlError>
#include <QStringList>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// A central gets a row in FILIAL and operator rights, but no services, targets or menus. The codes
// are plain ASCII and read as Latin-1; the names carry accents and are read as UTF-8.
struct Branch
{
    const char *code;
    const char *name;
    const char *central; // nullptr: none
    bool isCentral;
    // Decides whether service 00004 is created for the branch at all.
    bool servesCeia;
};

// Two centrals with ten branches each, and one branch that no central supplies. The codes
// 0009 and 0010 are left free for the rows that tests add.
const Branch branches[] = {
    {"0100", "CENTRAL NORTE", nullptr, true, false},
    {"0200", "CENTRAL SUL", nullptr, true, false},
    {"0001", "FILIAL CENTRO", "0100", false, false},
    {"0002", "FILIAL PORTO", "0100", false, false},
    {"0003", "FILIAL HOSPITAL", "0100", false, true},
    {"0004", "FILIAL INDUSTRIA", "0100", false, false},
    {"0011", "FILIAL UNIVERSIDADE", "0100", false, false},
    {"0012", "FILIAL PREFEITURA", "0100", false, false},
    {"0013", "FILIAL QUARTEL", "0100", false, true},
    {"0014", "FILIAL RODOVIÁRIA", "0100", false, false},
    {"0015", "FILIAL ESTALEIRO", "0100", false, false},
    {"0016", "FILIAL CENTRO ADMINISTRATIVO", "0100", false, false},
    {"0005", "FILIAL ESCOLA", "0200", false, false},
    {"0006", "FILIAL SHOPPING", "0200", false, false},
    {"0007", "FILIAL AEROPORTO", "0200", false, false},
    {"0017", "FILIAL CLÍNICA", "0200", false, true},
    {"0018", "FILIAL METALÚRGICA", "0200", false, false},
    {"0019", "FILIAL CRECHE", "0200", false, false},
    {"0020", "FILIAL LAR DE IDOSOS", "0200", false, true},
    {"0021", "FILIAL FÓRUM", "0200", false, false},
    {"0022", "FILIAL CALL CENTER", "0200", false, false},
    {"0023", "FILIAL HOTEL", "0200", false, true},
    {"0008", "FILIAL AVULSA", nullptr, false, false},
};

// The item codes must exist in the items table, or itemOf throws, and the pool must not be empty,
// since its size is used as a divisor.
struct Service
{
    const char *code;
    const char *name;
    QStringList items; // the service's pool of items
};

// One portion of an item: its quantity in the item's unit, and the unit's cost for cost type 1
// (type 2, the standard cost, is 5% above; type 3, the last purchase, 3% below).
struct Item
{
    const char *code;
    const char *name;
    double quantity;
    double unitCost;
};

// A portion costs quantity times unit cost: for IT001 that is 2.0 × 0.45 = 0.90.
const Item items[] = {
    {"IT001", "PÃO FRANCÊS (UN)", 2.0, 0.45},
    {"IT002", "CAFÉ COM LEITE (L)", 0.2, 4.50},
    {"IT003", "MAMÃO FORMOSA (KG)", 0.15, 6.00},
    {"IT004", "BOLO DE FUBÁ (KG)", 0.08, 14.00},
    {"IT005", "IOGURTE NATURAL (UN)", 1.0, 1.40},
    {"IT006", "ARROZ BRANCO (KG)", 0.12, 5.80},
    {"IT007", "FEIJÃO CARIOCA (KG)", 0.10, 8.90},
    {"IT008", "FRANGO GRELHADO (KG)", 0.15, 19.90},
    {"IT009", "CARNE ASSADA (KG)", 0.15, 42.00},
    {"IT010", "FILÉ DE TILÁPIA (KG)", 0.15, 36.00},
    {"IT011", "SALADA VERDE (KG)", 0.08, 12.00},
    {"IT012", "LEGUMES NO VAPOR (KG)", 0.10, 9.50},
    {"IT013", "SOPA DE LEGUMES (L)", 0.30, 7.00},
    {"IT014", "MACARRÃO À BOLONHESA (KG)", 0.25, 10.00},
    {"IT015", "PUDIM DE LEITE (KG)", 0.09, 18.00},
    {"IT016", "SUCO DE LARANJA (L)", 0.20, 5.50},
    {"IT017", "CHÁ DE CAMOMILA (L)", 0.20, 2.00},
    {"IT018", "QUEIJO MINAS (KG)", 0.03, 38.00},
};

// The list is built once, on the first call. The order counts: fill takes the lunch for the
// contract ceilings as element 1.
const QList<Service> &services()
{
    static const QList<Service> list = {
        {"00001", "CAFÉ DA MANHÃ", {"IT001", "IT002", "IT003", "IT004", "IT005", "IT016", "IT018"}},
        {"00002",
         "ALMOÇO",
         {"IT006", "IT007", "IT008", "IT009", "IT010", "IT011", "IT012", "IT015"}},
        {"00003", "JANTAR", {"IT006", "IT008", "IT010", "IT011", "IT013", "IT014", "IT016"}},
        {"00004", "CEIA", {"IT001", "IT003", "IT005", "IT017"}},
    };
    return list;
}

// A pool of exactly four, like that of 00004, is served whole each day; there the window changes
// only the order.
constexpr int itemsPerDay = 4;
constexpr int monthsOfMenus = 3; // this month and the next two

const Item &itemOf(const QString &code)
{
    for (const Item &i : items) {
        if (code == QLatin1String(i.code))
            return i;
    }
    // A missing code is a mistake in the tables above, not in the database. The exception leaves
    // fill before its commit.
    throw std::logic_error("demo item missing");
}

double portionCost(const QString &code)
{
    const Item &i = itemOf(code);
    return i.quantity * i.unitCost;
}

// The day's items: a window over the service's pool that moves with the day, so that every
// month sees the whole pool and its average cost stays near the pool's.
QStringList dayItems(const Service &service, QDate day, int branchIndex)
{
    // The branch index shifts the window, so that branches do not all serve the same items on one
    // day. With a pool of 7 and a start of 5, positions 5, 6, 0 and 1 are chosen, for the
    // breakfast IT016, IT018, IT001 and IT002.
    QStringList chosen;
    const int pool = int(service.items.size());
    const int start = int((day.toJulianDay() + branchIndex) % pool);
    // The second condition keeps a pool smaller than the window from putting an item on the same
    // day twice.
    for (int i = 0; i < itemsPerDay && i < pool; ++i)
        chosen << service.items[(start + i) % pool];
    return chosen;
}

// The average portion of the pool times the portions served in a day. The lunch pool's eight
// portions add up to 19.801, so the expected day costs 19.801 / 8 × 4 = 9.9005, at cost type 1.
double expectedDailyCost(const Service &service)
{
    double sum = 0;
    for (const QString &code : service.items)
        sum += portionCost(code);
    return sum / double(service.items.size()) * std::min<int>(itemsPerDay, service.items.size());
}

// Rounds halves away from zero. Applied only to the final amount, so that factors multiplied
// together are not rounded in between.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Target factor of a branch's service: below 1 puts the menu outside its target; 0: none.
double targetFactor(const QString &branch, const QString &service)
{
    struct Case
    {
        const char *branch;
        const char *service;
        double factor;
    };
    // Each pair of branch and service stands here once, so the order of the rows has no effect.
    static const Case cases[] = {
        {"0002", "00002", 0.85}, // the port's lunch costs more than its target
        {"0004", "00003", 0.85}, {"0015", "00002", 0.80}, {"0006", "00001", 0.85},
        {"0022", "00003", 0.85}, {"0007", "00003", 0}, // the airport's dinner has no target yet
    };
    for (const Case &c : cases) {
        if (branch == QLatin1String(c.branch) && service == QLatin1String(c.service))
            return c.factor;
    }
    // Pairs not listed get a target a fifth above the expected cost, which leaves room for months
    // whose average strays from the pool's.
    return 1.20;
}

// Menus released before the demo starts, by month (0: this month). A release of a menu outside
// its target or restricted went through with the supervisor's authorization.
struct PriorRelease
{
    // Says which month's menus were released, not when: the moment of the release comes from
    // daysAgo, counted back from the day of the fill, and may fall in an earlier month.
    int month;
    const char *branch;
    const char *service; // nullptr: every service of the branch
    const char *operatorCode;
    int daysAgo;
};

// Within one month a branch appears in one row only. The matching loop does not stop at the first
// hit, so a second row for the same menu would record its release twice.
const PriorRelease priorReleases[] = {
    {0, "0011", nullptr, "ADMIN", 6}, {0, "0012", nullptr, "ADMIN", 6},
    {0, "0013", "00001", "ADMIN", 5}, {0, "0017", nullptr, "ADMIN", 4},
    {0, "0020", nullptr, "ADMIN", 4}, {0, "0006", "00001", "ADMIN", 3},
    {1, "0011", nullptr, "ADMIN", 2}, {1, "0002", "00002", "ADMIN", 2},
    {1, "0021", nullptr, "ADMIN", 1}, {2, "0014", "00002", "ADMIN", 1},
    {2, "0023", "00002", "ADMIN", 1},
};

// One statement prepared once and run for each row. The values are bound by position, so a call
// must pass as many as the SQL has question marks, in the same order.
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
        // The error names the statement by its first 30 characters, enough to show the table.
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
        // The full-size statement is prepared once and reused for each complete batch; only the
        // remainder needs a statement of its own.
        prepare(m_full, rowsPerStatement);
    }
    void operator()(const QVariantList &values)
    {
        // Appends the elements, not the list as one value: the rows lie flat behind one another,
        // just as the question marks do. Each call must therefore give one value per column, in
        // column order.
        m_pending += values;
        // With 250 rows, two full statements run here and flush sends the last 50.
        if (++m_rows == rowsPerStatement)
            execute(m_full);
    }
    // Must be called before the commit: the last, partial batch is still pending.
    void flush()
    {
        if (m_rows == 0)
            return;
        // The full statement expects exactly 100 rows of values, so a smaller rest cannot go
        // through it.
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
        // For three columns and two rows the statement ends in VALUES (?, ?, ?), (?, ?, ?).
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
        // Values and row count are reset together; if they got out of step, the next batch would
        // bind the wrong number of values.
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

// Releases recorded as the release service would have recorded them, with their audit rows,
// at the costs of cost type 1.
void recordPriorReleases(const QSqlDatabase &database, const SqlDialect &dialect, QDate firstDay,
                         QDate today)
{
    constexpr int costType = 1;
    Inserter state(
        database,
        QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, "
                       "IDCARDLIBAGRE, VRCUSTOLIB, NRTIPOCUSTO, DTREFECUSTMES, "
                       "DTAPROCARDFILI, CDOPERADOR) VALUES (?, ?, ?, 'S', ?, ?, ?, ?, ?)"));
    // The columns for the previous state and cost are NULL, because each of these is the menu's
    // first release.
    Inserter audit(
        database,
        QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI, "
                       "DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB, "
                       "NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR, DSMETODO) VALUES (?, ?, "
                       "?, ?, ?, 'L', NULL, NULL, ?, ?, ?, ?, 'Exec_Liberacao')"));
    for (int month = 0; month < monthsOfMenus; ++month) {
        const QDate first = firstDay.addMonths(month);
        const QDate last(first.year(), first.month(), first.daysInMonth());
        // The menus are loaded by month and central, so a row of priorReleases takes effect only
        // if one of these two loads returns its branch.
        for (const QString &central : {QStringLiteral("0100"), QStringLiteral("0200")}) {
            MenuScope scope;
            scope.central = central;
            scope.operatorCode = QStringLiteral("ADMIN");
            for (const MonthMenu &m :
                 MonthMenus::load(database, dialect, scope, costType, first, last)) {
                for (const PriorRelease &r : priorReleases) {
                    // A row without a service matches each service of its branch: the one for 0017
                    // releases all four, since that branch also has 00004.
                    if (r.month != month || m.branch != QLatin1String(r.branch)
                        || (r.service && m.service != QLatin1String(r.service)))
                        continue;
                    // One moment serves both the release and its audit row, so the two agree.
                    const QDateTime at(today.addDays(-r.daysAgo), QTime(9, 30));
                    const QString op = QString::fromLatin1(r.operatorCode);
                    state({m.branch, m.service, SqlDialect::dateParam(first), m.cost(), costType,
                           SqlDialect::dateParam(at.date()), SqlDialect::timestampParam(at), op});
                    // A menu that is not cleared is logged with S and the supervisor SUP, a
                    // cleared one with N and no supervisor. The lunch of 0002, whose target factor
                    // is 0.85, is meant as a case of the former.
                    audit({SqlDialect::timestampParam(at), op, m.branch, m.service,
                           SqlDialect::dateParam(first), m.cost(), costType,
                           m.cleared() ? QStringLiteral("N") : QStringLiteral("S"),
                           m.cleared() ? QVariant() : QVariant(QStringLiteral("SUP"))});
                }
            }
        }
    }
}

} // namespace

namespace DemoData {

// Stores the hash, the salt and the iteration count that PasswordHash::create returns, not the
// password. It does not commit; within fill the row belongs to the transaction of the whole
// dataset.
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

// Returns true when the dataset was written and false when the database already has a branch, in
// which case nothing is inserted.
bool fill(const QSqlDatabase &database, const QString &password, int iterations, QDate today)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    // Under the schema's lock, so that of two fills at once the second finds the first's data.
    WriteTransaction transaction(database, dialect);
    SchemaMigrations::lockSchema(database, dialect);
    {
        // The block ends the query's life before the inserts begin.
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
    // A branch without a central gets NULL there, which holds for both centrals and for 0008.
    for (const Branch &b : branches)
        branch({QString::fromLatin1(b.code), QString::fromUtf8(b.name),
                b.isCentral ? QStringLiteral("S") : QStringLiteral("N"),
                b.central ? QVariant(QString::fromLatin1(b.central)) : QVariant()});

    Inserter costType(database,
                      QStringLiteral("INSERT INTO TIPOCUSTO (NRTIPOCUSTO, NMTIPOCUSTO) "
                                     "VALUES (?, ?)"));
    // These numbers are used as literals further down: by the item costs, by the targets and, for
    // type 1, by the earlier releases.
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
        cost({code, 1, i.unitCost});
        // For IT001 at 0.45, type 2 gives 0.4725, stored as 0.47, and type 3 gives 0.4365, stored
        // as 0.44.
        cost({code, 2, cents(i.unitCost * 1.05)});
        // The juice has no last purchase yet: menus with it show IDZERADO for that type.
        if (code != QLatin1String("IT016"))
            cost({code, 3, cents(i.unitCost * 0.97)});
    }

    // Groups, operators and rights.
    Inserter group(database,
                   QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES "
                                  "(?, ?)"));
    group({QStringLiteral("01"), QStringLiteral("ADMINISTRAÇÃO")});
    group({QStringLiteral("02"), QStringLiteral("PLANEJAMENTO")});
    group({QStringLiteral("03"), QStringLiteral("SUPERVISÃO")});
    // The three operators share the password passed in, but each is hashed by a call of its own,
    // so a high iteration count is paid for three times.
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
    // The supervisor may block too: blocking asks for the first group of its code.
    member({QStringLiteral("01"), QStringLiteral("SUP")});
    Inserter guard(database,
                   QStringLiteral("INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, "
                                  "NRORDEM) VALUES (?, ?, ?)"));
    // For both codes group 01 ranks before group 03. ADMIN belongs to the first, SUP to both, and
    // PLAN to neither.
    guard({QStringLiteral("LRCD"), QStringLiteral("01"), 1});
    guard({QStringLiteral("LRCD"), QStringLiteral("03"), 2});
    guard({QStringLiteral("LCMR"), QStringLiteral("01"), 1});
    guard({QStringLiteral("LCMR"), QStringLiteral("03"), 2});
    // Tied to group 03, whose only member here is SUP.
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
        // A branch without a central stands for itself, so 0100 passes the first test and 0200
        // does not, while 0008 has to be named. PLAN gets 12 branches: the central, its ten and
        // 0008.
        if (central == QLatin1String("0100") || code == QLatin1String("0008"))
            right({QStringLiteral("PLAN"), code});
    }

    // Services, targets, restrictions and three months of menus.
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
    // Menus begin on the first of the month, even when that day has passed. A fill in mid-May
    // covers 1 May up to, but not including, 1 August: 92 days.
    const QDate firstDay(today.year(), today.month(), 1);
    const QDate endDay = firstDay.addMonths(monthsOfMenus); // exclusive
    int branchIndex = 0;
    for (const Branch &b : branches) {
        if (b.isCentral)
            continue;
        // Counts only branches that have menus, from 1 upwards. Reordering the branches table
        // therefore changes which items each of them serves on a day.
        ++branchIndex;
        const QString branchCode = QString::fromLatin1(b.code);
        for (const Service &s : services()) {
            const QString serviceCode = QString::fromLatin1(s.code);
            // Skipping here leaves out the service itself along with its target and menus.
            if (serviceCode == QLatin1String("00004") && !b.servesCeia)
                continue;
            service({branchCode, serviceCode, QString::fromUtf8(s.name)});
            const double factor = targetFactor(branchCode, serviceCode);
            // A factor of 0 writes no METACUSTO row for any cost type, so the target is missing
            // rather than zero.
            if (factor > 0) {
                const double base = expectedDailyCost(s) * factor;
                // Type 2 gets a target 5% higher because its costs are 5% higher; type 3 keeps
                // that of type 1. An ordinary lunch gets 9.9005 × 1.20, stored as 11.88, and 12.47
                // for type 2.
                for (int type = 1; type <= 3; ++type)
                    target({branchCode, serviceCode, type, cents(base * (type == 2 ? 1.05 : 1.0))});
            }
            for (QDate day = firstDay; day < endDay; day = day.addDays(1)) {
                const QVariant dayParam = SqlDialect::dateParam(day);
                menu({branchCode, serviceCode, dayParam});
                for (const QString &itemCode : dayItems(s, day, branchIndex))
                    menuItem(
                        {branchCode, dayParam, serviceCode, itemCode, itemOf(itemCode).quantity});
            }
        }
    }
    // Both rests must be written now: recordPriorReleases reads the menus back, and rows still
    // pending would be missing from their costs.
    menu.flush();
    menuItem.flush();

    // Contracts: a cost ceiling below the menus' cost (hospital's and steelworks' lunch), and
    // excluded items (no fish at the centre's dinner, no coffee at the nursery's breakfast).
    Inserter ceiling(database,
                     QStringLiteral("INSERT INTO RESTRCONTRATO (CDFILIAL, CDSERVFILI, VRTETOCUSTO) "
                                    "VALUES (?, ?, ?)"));
    Inserter excluded(database,
                      QStringLiteral("INSERT INTO RESTRITEM (CDFILIAL, CDSERVFILI, CDITEM) VALUES "
                                     "(?, ?, ?)"));
    // Gives 9.9005 × 0.90, stored as 8.91. The two lunches that get it have the ordinary target of
    // 11.88, so an average day keeps within the target and still exceeds the ceiling.
    const double lunchCeiling = cents(expectedDailyCost(services()[1]) * 0.90);
    ceiling({QStringLiteral("0003"), QStringLiteral("00002"), lunchCeiling});
    ceiling({QStringLiteral("0018"), QStringLiteral("00002"), lunchCeiling});
    // A null ceiling makes a contract that limits no cost; its restriction is the excluded item in
    // the next row.
    ceiling({QStringLiteral("0001"), QStringLiteral("00003"), QVariant()});
    excluded({QStringLiteral("0001"), QStringLiteral("00003"), QStringLiteral("IT010")});
    ceiling({QStringLiteral("0019"), QStringLiteral("00001"), QVariant()});
    excluded({QStringLiteral("0019"), QStringLiteral("00001"), QStringLiteral("IT002")});

    // Comes last, since the costs and the cleared state it records are worked out from the rows
    // inserted above.
    recordPriorReleases(database, dialect, firstDay, today);
    // The only commit: an exception on the way here leaves without it, so a half-filled dataset is
    // not committed.
    transaction.commit();
    // endDay is the first day without menus, so the last one covered is the day before.
    Log::info(QStringLiteral("demo dataset created (menus from %1 to %2)")
                  .arg(firstDay.toString(Qt::ISODate), endDay.addDays(-1).toString(Qt::ISODate)));
    return true;
}

} // namespace DemoData
