// A 100,000-row report answer, from the HTTP body to a loaded client dataset with the report's
// fields and its index in use, against two floors on the same body: a DOM parse
// (nlohmann::json::parse, tree freed) and the parser alone with a do-nothing SAX handler.
// Each run times the three in turn (the order rotates) and the ratios are taken per run.
// Also the memory the loaded dataset keeps and the peak of a load, against the body's size.
//
// Usage: bench_report_answer [runs]

#include "PeakMemory.h"
#include "layouts/RowLayouts.h"

#include "core/ClientDataSet.h"
#include "core/DataPacketCodec.h"
#include "core/OleDate.h"
#include "core/VariantJson.h"
#include "net/WireAnswer.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int rowCount = 100'000;

const QStringList words = {
    QStringLiteral("Almoço"),    QStringLiteral("Jantar"),   QStringLiteral("Café"),
    QStringLiteral("Lanche"),    QStringLiteral("Ceia"),     QStringLiteral("Refeição"),
    QStringLiteral("Dietético"), QStringLiteral("Infantil"), QStringLiteral("Executivo"),
    QStringLiteral("Noturno"),   QStringLiteral("Especial"), QStringLiteral("Hospitalar"),
};

QString phrase(QRandomGenerator &random, int count)
{
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(words.at(int(random.bounded(quint32(words.size())))));
    return parts.join(QLatin1Char(' '));
}

// The body of the server's answer to a report call: 200 branches of one central, 500 services
// each, names varying per branch and per service. In key order (CDFILIAL;CDSERVFILI) as the
// service sends them, or shuffled. IDRELATORIO and DTMESSTRING go empty, as the server sends
// them (the client fills them). uniqueNames: every row's branch and service names its own.
std::string answerBody(bool inKeyOrder, bool uniqueNames)
{
    QRandomGenerator random(31400);
    DataPacket packet = packetLayout(servicoLayout());
    std::vector<int> order(rowCount);
    for (int i = 0; i < rowCount; ++i)
        order[std::size_t(i)] = i;
    if (!inKeyOrder)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QStringList branchNames;
    for (int branch = 1; branch <= 200; ++branch)
        branchNames.append(
            QStringLiteral("Filial %1 %2").arg(branch).arg(phrase(random, 2)).left(50));
    QStringList serviceNames;
    for (int service = 1; service <= 500; ++service)
        serviceNames.append(phrase(random, 3).left(50));
    packet.reserveRows(rowCount);
    const double month = toOleDate(QDate(2026, 3, 1));
    for (const int row : order) {
        const int branch = row / 500;
        const int service = row % 500;
        const double target = 5.0 + random.bounded(2000) / 100.0;
        const double cost = 5.0 + random.bounded(2000) / 100.0;
        packet.appendRow({
            QString(),
            random.bounded(2) ? QStringLiteral("*") : QStringLiteral(" "),
            QStringLiteral("0001"),
            QStringLiteral("Central de Produção São Paulo"),
            QStringLiteral("%1").arg(branch + 1, 4, 10, QLatin1Char('0')),
            uniqueNames ? QStringLiteral("%1 %2").arg(row).arg(branchNames.at(branch)).left(50)
                        : branchNames.at(branch),
            month,
            QStringLiteral("%1").arg(service + 1, 5, 10, QLatin1Char('0')),
            // Per row: the service's name, a third of the rows with a note of their own.
            uniqueNames || random.bounded(3) == 0
                ? QStringLiteral("%1 (%2 %3)")
                      .arg(serviceNames.at(service), phrase(random, 1))
                      .arg(row)
                      .left(50)
                : serviceNames.at(service),
            target,
            cost,
            random.bounded(4) == 0 ? QStringLiteral("S") : QStringLiteral("N"),
            QString(),
            cost <= target ? QStringLiteral("S") : QStringLiteral("N"),
            month + 14 + random.bounded(86400) / 86400.0,
            month - 3 + random.bounded(86400) / 86400.0,
            random.bounded(10) == 0 ? 1 : 0,
            random.bounded(5) == 0 ? QVariant() : QVariant(cost),
        });
    }
    const Variant result =
        Variant::fromArray({Variant::fromInt(0), Variant(QString()), Variant::fromPacket(packet)});
    const nlohmann::json answer = {
        {"ok", true}, {"result", variantToJson(result)}, {"args", nlohmann::json::array()}};
    return answer.dump();
}

// The client's path for an answer (TNetConnection::call and the report's setData).
void loadAnswer(const HttpReply &reply, TClientDataSet &ds)
{
    const WireContext context {QStringLiteral("bench"), QStringLiteral("chamada"), 0};
    const WireCallAnswer call = wireCallAnswer(reply, context);
    const Variant result = variantFromJson(call.answer.at("result"), call.packets);
    ds.setData(result.toArray().at(2));
}

struct NullSax
{
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(nlohmann::json::number_integer_t) { return true; }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return true; }
    bool number_float(nlohmann::json::number_float_t, const std::string &) { return true; }
    bool string(std::string &) { return true; }
    bool binary(nlohmann::json::binary_t &) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string &) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        return false;
    }
};

using Clock = std::chrono::steady_clock;

template<class Work>
double micros(Work &&work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRatios(const char *what, const std::vector<double> &ratios)
{
    std::printf("  %-26s %.2f / %.2f / %.2fx (min / median / max)\n", what,
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
}

std::size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The peak resident memory of one load above what the process held before it.
double peakMb(const HttpReply &reply)
{
    TClientDataSet ds;
    declareServico(ds);
    return peakMbOf([&] { loadAnswer(reply, ds); });
}

void runVariant(const char *name, bool inKeyOrder, bool uniqueNames, int runs)
{
    HttpReply reply;
    reply.status = 200;
    reply.body = answerBody(inKeyOrder, uniqueNames);
    const double bodyMb = double(reply.body.size()) / 1e6;
    std::printf("\n%s: %d rows, 18 fields, answer body %.1f MB\n", name, rowCount, bodyMb);

    std::vector<double> work;
    std::vector<double> dom;
    std::vector<double> sax;
    std::vector<double> toDom;
    std::vector<double> toSax;
    for (int run = -1; run < runs; ++run) {
        double w = 0;
        double d = 0;
        double s = 0;
        const auto timeWork = [&] {
            TClientDataSet ds;
            declareServico(ds);
            w = micros([&] { loadAnswer(reply, ds); });
            if (ds.RecordCount() != rowCount) {
                std::fprintf(stderr, "wrong row count %d\n", ds.RecordCount());
                std::exit(1);
            }
        };
        const auto timeDom = [&] {
            d = micros([&] {
                nlohmann::json tree = nlohmann::json::parse(reply.body);
                if (!tree.is_object())
                    std::exit(1);
            });
        };
        const auto timeSax = [&] {
            NullSax handler;
            s = micros([&] {
                if (!nlohmann::json::sax_parse(reply.body, &handler))
                    std::exit(1);
            });
        };
        // Whichever goes first takes turns.
        switch ((run + 3) % 3) {
        case 0:
            timeWork(), timeDom(), timeSax();
            break;
        case 1:
            timeDom(), timeSax(), timeWork();
            break;
        default:
            timeSax(), timeWork(), timeDom();
            break;
        }
        if (run < 0)
            continue; // warm-up
        work.push_back(w);
        dom.push_back(d);
        sax.push_back(s);
        toDom.push_back(w / d);
        toSax.push_back(w / s);
    }
    std::printf("  medians: answer to dataset %.0f us, DOM parse %.0f us, do-nothing parse %.0f us "
                "(%d runs)\n",
                median(work), median(dom), median(sax), runs);
    printRatios("to the DOM parse (<= 1.3x)", toDom);
    printRatios("to the do-nothing parse (<= 2x)", toSax);

    // Retained: the loaded dataset alone, the body and everything else of the call freed.
    const std::size_t before = heapInUse();
    std::size_t kept = 0;
    {
        auto ds = std::make_unique<TClientDataSet>();
        declareServico(*ds);
        loadAnswer(reply, *ds);
        kept = heapInUse() - before;
    }
    std::size_t treeKept = 0;
    {
        const std::size_t start = heapInUse();
        const nlohmann::json tree = nlohmann::json::parse(reply.body);
        treeKept = heapInUse() - start;
    }
    std::printf("  memory: loaded dataset keeps %.1f MB = %.2fx the body (<= 2x); a DOM tree of "
                "it %.1f MB; peak of a load %.1f MB above the process\n",
                double(kept) / 1e6, double(kept) / 1e6 / bodyMb, double(treeKept) / 1e6,
                peakMb(reply));
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    runVariant("rows in key order", true, false, runs);
    runVariant("rows shuffled", false, false, runs);
    runVariant("rows in key order, every branch and service name unique", true, true, runs);
    return 0;
}
