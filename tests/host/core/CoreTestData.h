/*
 * Supplies the sample packet that the core tests load and a guard for the global format settings.
 * Tests rely on the exact order and values of the five rows, so a change here alters expected
 * results in several suites.
 */
#pragma once

#include "core/DataPacket.h"
#include "core/FormatSettings.h"

#include <QList>
#include <QVariant>

// A small report-like packet: branch, service, month, cost and a released flag.
inline DataPacket branchServicePacket()
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("CDSERVFILI"), FieldType::Text, 5);
    // Dates are stored as day counts: 46082 plus the 31 days of March gives 46113.
    packet.addField(QStringLiteral("DTMES"), FieldType::DateTime);
    packet.addField(QStringLiteral("CUSTO"), FieldType::Float);
    packet.addField(QStringLiteral("IDCARDLIBAGRE"), FieldType::Text, 1);
    packet.addField(QStringLiteral("IDZERADO"), FieldType::Integer);
    const auto row = [&packet](const char *branch, const char *service, double month, double cost,
                               const char *released, int zero) {
        packet.appendRow({QString::fromLatin1(branch), QString::fromLatin1(service), month, cost,
                          QString::fromLatin1(released), zero});
    };
    row("0002", "00010", 46082.0, 10.5, "S", 0); // 2026-03-01
    row("0001", "00020", 46082.0, 20.0, "N", 1);
    row("0002", "00005", 46113.0, 7.25, "N", 0); // 2026-04-01
    row("0001", "00010", 46082.0, 3.0, "S", 0);
    row("0001", "00010", 46113.0, 4.0, "N", 1); // same keys as the row before
    return packet;
}

// Restores the process-wide format settings after a test that changes them.
class FormatSettingsGuard
{
public:
    // Copies the settings on entry; the destructor writes them back, also when a test leaves
    // early.
    FormatSettingsGuard()
        : m_saved(formatSettings())
    { }
    ~FormatSettingsGuard() { formatSettings() = m_saved; }
    // A copy would write the settings back a second time, so copying is disabled.
    FormatSettingsGuard(const FormatSettingsGuard &) = delete;
    FormatSettingsGuard &operator=(const FormatSettingsGuard &) = delete;

private:
    FormatSettings m_saved;
};
