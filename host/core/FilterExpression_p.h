#pragma once

#include "core/FormatSettings.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TField;

// A dataset filter, parsed once: comparisons of a field with a quoted literal joined by
// AND / OR (AND binds tighter) and parentheses; keywords in any case.
class FilterExpression
{
public:
    enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    struct Node
    {
        enum class Kind { And, Or, Compare } kind = Kind::Compare;
        int left = -1;
        int right = -1;
        QString field;
        Op op = Op::Equal;
        QString literal;
    };

    // Raises DataSetError with the position of the fault.
    static std::shared_ptr<const FilterExpression> parse(const QString &text);

    const std::vector<Node> &nodes() const { return m_nodes; }
    int root() const { return m_root; }

private:
    std::vector<Node> m_nodes;
    int m_root = -1;
};

// A filter tied to the fields of loaded data, its literals converted to the fields' types.
class BoundFilter
{
public:
    using FieldLookup = std::function<const TField *(const QString &)>;
    using ValueOf = std::function<QVariant(const TField *)>;

    // Raises DataSetError for a field the data lacks or a literal the field cannot hold.
    BoundFilter(std::shared_ptr<const FilterExpression> expression, const FieldLookup &lookup,
                const FormatSettings &settings);

    bool matches(const ValueOf &valueOf) const;
    // The fields the filter reads.
    const std::vector<const TField *> &fields() const { return m_fields; }

private:
    struct Compare
    {
        const TField *field = nullptr;
        FilterExpression::Op op = FilterExpression::Op::Equal;
        QVariant literal; // QString, or double for numbers and dates
    };

    bool evaluate(int node, const ValueOf &valueOf) const;

    std::shared_ptr<const FilterExpression> m_expression;
    std::vector<Compare> m_compares; // by node
    std::vector<const TField *> m_fields;
};
