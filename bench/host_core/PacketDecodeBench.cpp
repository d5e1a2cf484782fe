// Decoding and loading a 100,000-row report packet into a client dataset with the report's 18
// fields declared and its index in use, against the floor: parsing the same JSON text alone.
// Prints each figure and the ratios to the floor (target: at most 2x).

#include "layouts/RowLayouts.h"

#include "core/ClientDataSet.h"
#include "core/DataPacketCodec.h"
#include "core/OleDate.h"

#include <QDate>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int rowCount = 100'000;

// Rows as the service sends them: 100 branches of one central, 1,000 services each, ordered
// by branch and service; names, costs and flags vary per row.
const std::string &packetText()
{
    static const std::string text = [] {
        QRandomGenerator random(31400);
        DataPacket packet = packetLayout(servicoLayout());
        packet.reserveRows(rowCount);
        const double month = toOleDate(QDate(2026, 3, 1));
        for (int row = 0; row < rowCount; ++row) {
            const int branch = row / 1000 + 1;
            const int service = row % 1000 + 1;
            const double target = 5.0 + random.bounded(2000) / 100.0;
            const double cost = 5.0 + random.bounded(2000) / 100.0;
            packet.appendRow({
                QStringLiteral("Liberação de cardápio"),
                random.bounded(2) ? QStringLiteral("*") : QStringLiteral(" "),
                QStringLiteral("0001"),
                QStringLiteral("Central de Produção São Paulo"),
                QStringLiteral("%1").arg(branch, 4, 10, QLatin1Char('0')),
                QStringLiteral("Filial %1 - Unidade Regional").arg(branch, 4, 10, QLatin1Char('0')),
                month,
                QStringLiteral("%1").arg(service, 5, 10, QLatin1Char('0')),
                QStringLiteral("Serviço %1 - Refeição").arg(service, 5, 10, QLatin1Char('0')),
                target,
                cost,
                random.bounded(4) == 0 ? QStringLiteral("S") : QStringLiteral("N"),
                QStringLiteral("03/2026"),
                cost <= target ? QStringLiteral("S") : QStringLiteral("N"),
                month + 14 + random.bounded(86400) / 86400.0,
                month - 3 + random.bounded(86400) / 86400.0,
                random.bounded(10) == 0 ? 1 : 0,
                cost,
            });
        }
        return encodePacketText(packet).toStdString();
    }();
    return text;
}

void BM_ParseJsonOnly(benchmark::State &state)
{
    const std::string &text = packetText();
    for (auto _ : state) {
        nlohmann::json tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}

void BM_DecodeTextAndLoad(benchmark::State &state)
{
    const std::string &text = packetText();
    TClientDataSet ds;
    declareServico(ds);
    for (auto _ : state) {
        ds.setData(decodePacket(std::string_view(text)));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    if (ds.RecordCount() != rowCount)
        state.SkipWithError("wrong row count");
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}

// The path of a server answer: the whole body is parsed into a tree first, then decoded.
void BM_ParseTreeDecodeAndLoad(benchmark::State &state)
{
    const std::string &text = packetText();
    TClientDataSet ds;
    declareServico(ds);
    for (auto _ : state) {
        const nlohmann::json tree = nlohmann::json::parse(text);
        ds.setData(decodePacket(tree));
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    if (ds.RecordCount() != rowCount)
        state.SkipWithError("wrong row count");
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}

BENCHMARK(BM_ParseJsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextAndLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTreeDecodeAndLoad)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each benchmark for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions the mean stands for the benchmark.
            if (run.run_type == Run::RT_Iteration
                || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean"))
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("packet: %d rows, 18 fields, %.1f MB of JSON\n", rowCount,
                double(packetText().size()) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.times.find("BM_ParseJsonOnly");
    if (floor == reporter.times.end() || floor->second <= 0)
        return 0;
    for (const char *name : {"BM_DecodeTextAndLoad", "BM_ParseTreeDecodeAndLoad"}) {
        const auto it = reporter.times.find(name);
        if (it != reporter.times.end())
            std::printf("%-28s %.2fx the JSON parse alone (target <= 2x)\n", name,
                        it->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
