#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs a piece of work and its baseline one after the other, run by run (the order swapped
// every run), so that both see the same machine; each run gives one ratio.
struct PairedFigures
{
    std::vector<double> workUs;
    std::vector<double> baselineUs;
    std::vector<double> ratios;
};

struct PairedSteps
{
    std::function<void()> work;
    std::function<void()> baseline;
    std::function<void()> beforeWork; // untimed, e.g. putting back the state the work changes
    std::function<void()> beforeBaseline;
};

PairedFigures runPaired(int runs, const PairedSteps &steps);

double medianOf(std::vector<double> values);

// One line: median µs of the work and of the baseline, then min/median/max of the ratio.
void printHeader();
void printFigures(const std::string &what, const PairedFigures &figures, const std::string &goal);
