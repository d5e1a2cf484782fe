/*
 * Times a piece of work against a baseline in pairs and prints how many times longer the work
 * takes. runPaired collects both times and their ratio for each pair, and printFigures reduces
 * them to medians and extremes under the columns of printHeader. At least one run is needed, since
 * the median and the extremes read their lists without testing for empty ones.
 */
#include "PairedTiming.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

double timeUs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1000.0;
}

} // namespace

PairedFigures runPaired(int runs, const PairedSteps &steps)
{
    PairedFigures figures;
    auto runWork = [&] {
        // Preparation stays outside the clock, and an empty function means there is none.
        if (steps.beforeWork)
            steps.beforeWork();
        return timeUs(steps.work);
    };
    auto runBaseline = [&] {
        if (steps.beforeBaseline)
            steps.beforeBaseline();
        return timeUs(steps.baseline);
    };
    // One untimed pair warms the caches of both.
    runWork();
    runBaseline();
    for (int run = 0; run < runs; ++run) {
        double work = 0;
        double baseline = 0;
        // Taking turns at going first keeps drift and warm caches from favouring one side.
        if (run % 2 == 0) {
            work = runWork();
            baseline = runBaseline();
        } else {
            baseline = runBaseline();
            work = runWork();
        }
        figures.workUs.push_back(work);
        figures.baselineUs.push_back(baseline);
        figures.ratios.push_back(work / baseline);
    }
    return figures;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // The mean of the middle two for an even count: 1, 2, 3, 4 give 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void printHeader()
{
    std::printf("%-58s %11s %11s  %6s %6s %6s  %s\n", "work / baseline", "work us", "base us",
                "min", "median", "max", "goal");
}

void printFigures(const std::string &what, const PairedFigures &figures, const std::string &goal)
{
    // The ratios are taken pair by pair, so their median can differ from the quotient of the two
    // median times.
    const auto [low, high] = std::minmax_element(figures.ratios.cbegin(), figures.ratios.cend());
    std::printf("%-58s %11.0f %11.0f  %5.2fx %5.2fx %5.2fx  %s\n", what.c_str(),
                medianOf(figures.workUs), medianOf(figures.baselineUs), *low,
                medianOf(figures.ratios), *high, goal.c_str());
    std::fflush(stdout);
}
