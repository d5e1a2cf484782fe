// Verif_RestricaoCusto for centrals of 50, 100 and 200 branches (6 services, 31 days, 12 items
// a day each) through the real HTTP server, against the bare aggregate query on the same
// database. Prints the medians, the ratio (target at most 1.5) and the growth with the size.

#include "DatabaseConnections.h"
#include "DemoData.h"
#include "HttpServer.h"
#include "Log.h"
#include "MonthMenus.h"
#include "ReleaseService.h"
#include "SchemaMigrations.h"
#include "ServiceRegistry.h"
#include "SessionStore.h"
#include "SqlSupport.h"

#include "OleDate.h"
#include "Variant.h"
#include "VariantJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int servicesPerBranch = 6;
constexpr int itemsPerDay = 12;
constexpr int itemCount = 60;
constexpr int repetitions = 7;
const QDate benchMonth(2025, 1, 1);

QString centralCode(int index)
{
    return QStringLiteral("C%1").arg(index, 3, 10, QLatin1Char('0'));
}

void fill(const QSqlDatabase &database, const std::vector<int> &branchCounts)
{
    WriteTransaction transaction(database, SqlDialect::forDatabase(database));
    auto prepare = [&](const QString &sql) {
        auto query = std::make_unique<QSqlQuery>(database);
        query->prepare(sql);
        return query;
    };
    auto exec = [](QSqlQuery &query, const QVariantList &values) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw DatabaseError(QStringLiteral("bench data"), QString());
    };
    runQuery(database, QStringLiteral("INSERT INTO TIPOCUSTO VALUES (1, 'CUSTO MÉDIO')"), {},
             QStringLiteral("bench"));
    auto item = prepare(QStringLiteral("INSERT INTO ITEMCARD VALUES (?, ?)"));
    auto cost = prepare(QStringLiteral("INSERT INTO CUSTOITEM VALUES (?, 1, ?)"));
    for (int i = 0; i < itemCount; ++i) {
        const QString code = QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0'));
        exec(*item, {code, code});
        if (i % 29 != 5) // a few items without cost
            exec(*cost, {code, 0.5 + (i * 37 % 100) / 25.0});
    }
    auto branch = prepare(QStringLiteral("INSERT INTO FILIAL VALUES (?, ?, ?, ?)"));
    auto right = prepare(QStringLiteral("INSERT INTO OPERFILIAL VALUES ('BENCH', ?)"));
    auto service = prepare(QStringLiteral("INSERT INTO SERVFILI VALUES (?, ?, ?)"));
    auto target = prepare(QStringLiteral("INSERT INTO METACUSTO VALUES (?, ?, 1, ?)"));
    auto excluded = prepare(QStringLiteral("INSERT INTO RESTRITEM VALUES (?, ?, ?)"));
    auto menu = prepare(QStringLiteral("INSERT INTO CARDAPIO VALUES (?, ?, ?)"));
    auto menuItem = prepare(QStringLiteral("INSERT INTO ITEMCARDAPIO VALUES (?, ?, ?, ?, 1.0)"));
    int nextBranch = 0;
    for (size_t c = 0; c < branchCounts.size(); ++c) {
        const QString central = centralCode(int(c));
        exec(*branch, {central, central, QStringLiteral("S"), QVariant()});
        exec(*right, {central});
        for (int b = 0; b < branchCounts[c]; ++b) {
            const QString code =
                QStringLiteral("%1").arg(nextBranch++, 4, 36, QLatin1Char('0')).toUpper();
            exec(*branch,
                 {code, QStringLiteral("FILIAL %1").arg(code), QStringLiteral("N"), central});
            for (int s = 0; s < servicesPerBranch; ++s) {
                const QString serviceCode =
                    QStringLiteral("%1").arg(s + 1, 5, 10, QLatin1Char('0'));
                exec(*service, {code, serviceCode, QStringLiteral("SERVICO %1").arg(s + 1)});
                exec(*target, {code, serviceCode, 20.0 + (b * 7 + s * 3) % 30});
                if ((b + s) % 11 == 0)
                    exec(*excluded, {code, serviceCode, QStringLiteral("I0003")});
                for (int d = 0; d < benchMonth.daysInMonth(); ++d) {
                    const QString day = benchMonth.addDays(d).toString(Qt::ISODate);
                    exec(*menu, {code, serviceCode, day});
                    for (int i = 0; i < itemsPerDay; ++i) {
                        const int index = (b * 13 + s * 7 + d * 3 + i * 5) % itemCount;
                        exec(*menuItem,
                             {code, day, serviceCode,
                              QStringLiteral("I%1").arg(index, 4, 10, QLatin1Char('0'))});
                    }
                }
            }
        }
    }
    transaction.commit();
    runStatement(database, QStringLiteral("ANALYZE"), QStringLiteral("bench"));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Log::setLevel(LogLevel::Warning);
    QTemporaryDir dir;
    DatabaseSettings settings;
    settings.path = dir.filePath(QStringLiteral("bench.db"));
    DatabaseConnections connections(settings);
    const std::vector<int> branchCounts = {50, 100, 200};
    QElapsedTimer timer;
    timer.start();
    {
        const QSqlDatabase database = connections.forCurrentThread();
        SchemaMigrations::migrate(database);
        fill(database, branchCounts);
        DemoData::createOperator(database, QStringLiteral("BENCH"), QStringLiteral("BENCH"),
                                 QStringLiteral("bench-password"), 100000);
    }
    std::printf("data: centrals of 50, 100, 200 branches x %d services x %d days x %d items "
                "(generated in %.1f s)\n",
                servicesPerBranch, benchMonth.daysInMonth(), itemsPerDay,
                double(timer.elapsed()) / 1000.0);

    ServerConfig config;
    config.database = settings;
    ServiceRegistry registry;
    registry.addObject(ReleaseService::objectName, ReleaseService::methods());
    const SessionStore sessions(config.sessionTtlSeconds, config.passwordIterations);
    HttpServer server(config, connections, sessions, registry);
    const int port = server.bind(QStringLiteral("127.0.0.1"), 0);
    std::thread serving([&server] { server.listen(); });

    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_read_timeout(120, 0);
    auto login = client.Post("/login", R"({"operator":"BENCH","password":"bench-password"})",
                             "application/json");
    if (!login || login->status != 200) {
        std::fprintf(stderr, "login failed\n");
        server.stop();
        serving.join();
        return 1;
    }
    const std::string token = nlohmann::json::parse(login->body)["session"];
    const QDate lastDay(benchMonth.year(), benchMonth.month(), benchMonth.daysInMonth());

    std::printf("%-9s %8s %12s %14s %8s %12s\n", "branches", "menus", "bare query", "Verif (HTTP)",
                "ratio", "us per menu");
    for (size_t c = 0; c < branchCounts.size(); ++c) {
        const QString central = centralCode(int(c));
        MenuScope scope;
        scope.central = central;
        scope.operatorCode = QStringLiteral("BENCH");
        const MonthMenus::Statement bare =
            MonthMenus::aggregateStatement(scope, 1, benchMonth, lastDay);
        const QSqlDatabase database = connections.forCurrentThread();
        std::vector<double> bareTimes, callTimes;
        int menus = 0;
        const nlohmann::json request = {
            {"session", token},
            {"object", ReleaseService::objectName.toStdString()},
            {"method", "Verif_RestricaoCusto"},
            {"args",
             {"T", "T", variantToJson(Variant::fromDate(benchMonth)),
              variantToJson(Variant::fromDate(lastDay)), "S", "BENCH",
              variantToJson(Variant::fromInt(1)), central.toStdString()}}};
        const std::string body = request.dump();
        for (int r = 0; r < repetitions; ++r) {
            timer.restart();
            QSqlQuery query =
                runForwardQuery(database, bare.sql, bare.params, QStringLiteral("bench"));
            int rows = 0;
            double sum = 0;
            while (query.next()) {
                sum += query.value(2).toDouble() + query.value(3).toInt();
                ++rows;
            }
            bareTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            menus = rows;

            timer.restart();
            auto response = client.Post("/call", body, "application/json");
            callTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!response || response->status != 200
                || response->body.find("\"ok\":true") == std::string::npos) {
                std::fprintf(stderr, "call failed: %s\n",
                             response ? response->body.substr(0, 300).c_str() : "no answer");
                server.stop();
                serving.join();
                return 1;
            }
        }
        const double bareMs = median(bareTimes);
        const double callMs = median(callTimes);
        const double perMenu = callMs * 1000.0 / menus;
        std::printf("%-9d %8d %9.1f ms %11.1f ms %7.2fx %12.1f\n", branchCounts[c], menus, bareMs,
                    callMs, callMs / bareMs, perMenu);
    }
    std::printf("target: ratio <= 1.50; linear growth: time per menu about constant\n");
    server.stop();
    serving.join();
    return 0;
}
