/*
 * Turns a filter text into a tree of comparisons and evaluates it against a row's values. Parser
 * splits the text into tokens, then builds nodes by recursive descent into one flat vector where
 * children are indexes. BoundFilter resolves each comparison once, finding its field and
 * converting its literal to the field's stored form, so that matches() only fetches values and
 * compares. Syntax errors therefore surface in parse(), and unknown fields or unreadable literals
 * when the filter is bound, both as DataSetError.
 */
#include "core/FilterExpression_p.h"
#include "core/DataSetError.h"
#include "core/Field.h"
#include "core/OleDate.h"
#include "core/TextConversion.h"

#include <algorithm>

namespace {

// The text is a name without its brackets or a literal without its quotes; op has a meaning only
// when kind is Op. A default token is the end mark.
struct Token
{
    enum class Kind { Name, Literal, Op, Open, Close, And, Or, End } kind = Kind::End;
    QString text;
    FilterExpression::Op op = FilterExpression::Op::Equal;
    qsizetype position = 0;
};

// Serves for one parse: tokens and nodes only accumulate. It refers to the caller's text, which
// must outlive it.
class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    { }

    // Operands are added before the node that joins them, so a node's left and right are always
    // lower than its own index.
    std::vector<FilterExpression::Node> nodes;

    // Returns the index of the root node. The check after parseOr catches leftovers, such as the
    // last parenthesis in A = '1').
    int parseAll()
    {
        tokenize();
        // The end token is always present, so front() exists even for an empty or blank text.
        if (m_tokens.front().kind == Token::Kind::End)
            fail(0, QStringLiteral("filtro vazio"));
        const int root = parseOr();
        if (peek().kind != Token::Kind::End)
            fail(peek().position, QStringLiteral("esperado AND, OR ou o fim do filtro"));
        return root;
    }

private:
    // Positions are kept from 0 and shown from 1.
    [[noreturn]] void fail(qsizetype position, const QString &what) const
    {
        throw DataSetError(QStringLiteral("Filtro inválido \"%1\": %2 (posição %3).")
                               .arg(m_text, what)
                               .arg(position + 1));
    }

    // Splits the whole text before parsing starts, so a bad character near the end is reported
    // ahead of a grammar error near the beginning.
    void tokenize()
    {
        qsizetype pos = 0;
        const qsizetype end = m_text.size();
        while (pos < end) {
            const QChar c = m_text.at(pos);
            if (c.isSpace()) {
                ++pos;
                continue;
            }
            Token token;
            token.position = pos;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                token.kind = c == QLatin1Char('(') ? Token::Kind::Open : Token::Kind::Close;
                ++pos;
            } else if (c == QLatin1Char('\'')) {
                token.kind = Token::Kind::Literal;
                ++pos;
                bool closed = false;
                while (pos < end) {
                    if (m_text.at(pos) == QLatin1Char('\'')) {
                        // A doubled quote stands for one quote inside the literal: 'D''or' gives
                        // D'or. A single one closes it.
                        if (pos + 1 < end && m_text.at(pos + 1) == QLatin1Char('\'')) {
                            token.text.append(QLatin1Char('\''));
                            pos += 2;
                            continue;
                        }
                        closed = true;
                        ++pos;
                        break;
                    }
                    token.text.append(m_text.at(pos++));
                }
                if (!closed)
                    fail(token.position, QStringLiteral("aspas sem fechamento"));
            } else if (c == QLatin1Char('=')) {
                token.kind = Token::Kind::Op;
                token.op = FilterExpression::Op::Equal;
                ++pos;
            } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
                token.kind = Token::Kind::Op;
                // At the end of the text next is a null character, which matches neither > nor =,
                // so the operator is taken as one character long.
                const QChar next = pos + 1 < end ? m_text.at(pos + 1) : QChar();
                if (c == QLatin1Char('<') && next == QLatin1Char('>')) {
                    token.op = FilterExpression::Op::NotEqual;
                    pos += 2;
                } else if (next == QLatin1Char('=')) {
                    token.op = c == QLatin1Char('<') ? FilterExpression::Op::LessEqual
                                                     : FilterExpression::Op::GreaterEqual;
                    pos += 2;
                } else {
                    token.op = c == QLatin1Char('<') ? FilterExpression::Op::Less
                                                     : FilterExpression::Op::Greater;
                    ++pos;
                }
            } else if (c == QLatin1Char('[')) {
                // Brackets allow names that a bare word cannot spell, such as one with a space or
                // the word AND. The first ] ends the name, so a name cannot contain one.
                const qsizetype close = m_text.indexOf(QLatin1Char(']'), pos + 1);
                if (close < 0)
                    fail(pos, QStringLiteral("colchete sem fechamento"));
                token.kind = Token::Kind::Name;
                token.text = m_text.mid(pos + 1, close - pos - 1).trimmed();
                if (token.text.isEmpty())
                    fail(pos, QStringLiteral("nome de campo vazio"));
                pos = close + 1;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                const qsizetype start = pos;
                while (pos < end
                       && (m_text.at(pos).isLetterOrNumber() || m_text.at(pos) == QLatin1Char('_')))
                    ++pos;
                token.text = m_text.mid(start, pos - start);
                // The whole word is compared, so a field called Order or Android stays a name.
                if (token.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
                    token.kind = Token::Kind::And;
                else if (token.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0)
                    token.kind = Token::Kind::Or;
                else
                    token.kind = Token::Kind::Name;
            } else {
                // Bare numbers end up here too: Total > 5 is refused, and the number has to be
                // quoted as '5'.
                fail(pos, QStringLiteral("caractere inesperado '%1'").arg(c));
            }
            m_tokens.push_back(token);
        }
        // Placed just past the text, so an error about a missing part points at the end of the
        // filter.
        Token endToken;
        endToken.position = end;
        m_tokens.push_back(endToken);
    }

    const Token &peek() const { return m_tokens[m_next]; }
    // Needs no bounds check: a caller that takes the end token raises at once, so m_next is not
    // read beyond it. References to tokens stay valid because the vector no longer grows after
    // tokenize().
    const Token &take() { return m_tokens[m_next++]; }

    // Returns an index rather than a pointer, since a later push_back may move the nodes.
    int add(FilterExpression::Node node)
    {
        nodes.push_back(std::move(node));
        return int(nodes.size()) - 1;
    }

    // The operands of OR are whole AND chains, so AND binds tighter: a OR b AND c is read as a OR
    // (b AND c).
    int parseOr()
    {
        return parseChain(Token::Kind::Or, FilterExpression::Node::Kind::Or, &Parser::parseAnd);
    }

    int parseAnd()
    {
        return parseChain(Token::Kind::And, FilterExpression::Node::Kind::And,
                          &Parser::parsePrimary);
    }

    // operand (op operand)*, grouped from the left.
    int parseChain(Token::Kind op, FilterExpression::Node::Kind kind, int (Parser::*operand)())
    {
        // For a AND b AND c the comparisons a and b become nodes 0 and 1, their And node 2, c node
        // 3, and the root node 4 with left 2 and right 3.
        int left = (this->*operand)();
        while (peek().kind == op) {
            take();
            FilterExpression::Node node;
            node.kind = kind;
            node.left = left;
            node.right = (this->*operand)();
            left = add(std::move(node));
        }
        return left;
    }

    // Gives the operator for swapped sides: '5' < Total becomes Total > '5'. Equal and NotEqual
    // read the same both ways.
    static FilterExpression::Op mirrored(FilterExpression::Op op)
    {
        switch (op) {
        case FilterExpression::Op::Less:
            return FilterExpression::Op::Greater;
        case FilterExpression::Op::LessEqual:
            return FilterExpression::Op::GreaterEqual;
        case FilterExpression::Op::Greater:
            return FilterExpression::Op::Less;
        case FilterExpression::Op::GreaterEqual:
            return FilterExpression::Op::LessEqual;
        default:
            return op;
        }
    }

    int parsePrimary()
    {
        // Limits the recursion of the parser. m_depth counts the open parentheses, so 100 levels
        // pass and the token after the 101st is refused.
        if (m_depth > 100)
            fail(peek().position, QStringLiteral("parênteses aninhados demais"));
        const Token &first = take();
        if (first.kind == Token::Kind::Open) {
            ++m_depth;
            const int inner = parseOr();
            --m_depth;
            if (peek().kind != Token::Kind::Close)
                fail(peek().position, QStringLiteral("esperado ')'"));
            take();
            // Parentheses leave no node of their own; the grouping lives in the shape of the tree.
            return inner;
        }
        if (first.kind != Token::Kind::Name && first.kind != Token::Kind::Literal)
            fail(first.position, QStringLiteral("esperado um campo, um texto entre aspas ou '('"));
        const Token &op = take();
        if (op.kind != Token::Kind::Op)
            fail(op.position,
                 QStringLiteral("esperado um operador de comparação (=, <>, <, <=, >, >=)"));
        const Token &second = take();
        FilterExpression::Node node;
        node.kind = FilterExpression::Node::Kind::Compare;
        // Either order is accepted, but the node is stored as field, operator, literal. Two names
        // or two literals are refused.
        if (first.kind == Token::Kind::Name) {
            if (second.kind != Token::Kind::Literal)
                fail(second.position, QStringLiteral("esperado um texto entre aspas"));
            node.field = first.text;
            node.op = op.op;
            node.literal = second.text;
        } else {
            if (second.kind != Token::Kind::Name)
                fail(second.position, QStringLiteral("esperado um campo"));
            node.field = second.text;
            node.op = mirrored(op.op);
            node.literal = first.text;
        }
        return add(std::move(node));
    }

    const QString &m_text;
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    int m_depth = 0;
};

// Used with doubles for numbers and dates, and with a text ordering against 0.
template<typename T>
bool compareWith(FilterExpression::Op op, const T &a, const T &b)
{
    switch (op) {
    case FilterExpression::Op::Equal:
        return a == b;
    case FilterExpression::Op::NotEqual:
        return a != b;
    case FilterExpression::Op::Less:
        return a < b;
    case FilterExpression::Op::LessEqual:
        return a <= b;
    case FilterExpression::Op::Greater:
        return a > b;
    case FilterExpression::Op::GreaterEqual:
        return a >= b;
    }
    return false;
}

} // namespace

// The nodes are moved out only after parseAll has succeeded, so a bad text raises and no
// expression is returned. The result is const and shared, and BoundFilter keeps its own reference
// to it.
std::shared_ptr<const FilterExpression> FilterExpression::parse(const QString &text)
{
    Parser parser(text);
    auto expression = std::make_shared<FilterExpression>();
    expression->m_root = parser.parseAll();
    expression->m_nodes = std::move(parser.nodes);
    return expression;
}

BoundFilter::BoundFilter(std::shared_ptr<const FilterExpression> expression,
                         const FieldLookup &lookup, const FormatSettings &settings)
    : m_expression(std::move(expression))
{
    const std::vector<FilterExpression::Node> &nodes = m_expression->nodes();
    // Runs parallel to the nodes, so one index serves both vectors; the entries of And and Or
    // nodes stay unused. Sized up front, which keeps the reference taken below valid.
    m_compares.resize(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FilterExpression::Node &node = nodes[i];
        if (node.kind != FilterExpression::Node::Kind::Compare)
            continue;
        const TField *field = lookup(node.field);
        if (!field)
            throw DataSetError(
                QStringLiteral("Filtro: campo '%1' não encontrado.").arg(node.field));
        Compare &compare = m_compares[i];
        compare.field = field;
        compare.op = node.op;
        const auto refuse = [&]() {
            return DataSetError(
                QStringLiteral("Filtro: '%1' não é um valor válido para o campo '%2' (%3).")
                    .arg(node.literal, field->FieldName(), fieldTypeName(field->DataType())));
        };
        switch (field->DataType()) {
        case FieldType::Text:
            compare.literal = node.literal;
            break;
        case FieldType::Integer:
        case FieldType::Float: {
            // The literal is read with the given settings first and with a decimal point only if
            // that fails, so where the separator is a comma, '1,5' is tried as written before any
            // reading with a point. Integer fields keep the double too: with '2.5', a value of 3
            // is greater and 2 is less.
            std::optional<double> number = textToFloat(node.literal, settings);
            if (!number) {
                FormatSettings point = settings;
                point.DecimalSeparator = QLatin1Char('.');
                number = textToFloat(node.literal, point);
            }
            if (!number)
                throw refuse();
            compare.literal = *number;
            break;
        }
        case FieldType::DateTime: {
            const std::optional<QDateTime> date = textToDateTime(node.literal, settings);
            if (!date)
                throw refuse();
            // Converted to the OLE number that date fields store, so that evaluate() can compare
            // dates as plain doubles.
            compare.literal = toOleDate(*date);
            break;
        }
        }
        // Each field is listed once, in order of first use, however many comparisons name it.
        if (std::find(m_fields.begin(), m_fields.end(), field) == m_fields.end())
            m_fields.push_back(field);
    }
}

bool BoundFilter::matches(const ValueOf &valueOf) const
{
    return evaluate(m_expression->root(), valueOf);
}

// Walks the tree from the given node. And and Or stop as soon as the left side decides, so valueOf
// may not be called for each field of the filter.
bool BoundFilter::evaluate(int index, const ValueOf &valueOf) const
{
    const FilterExpression::Node &node = m_expression->nodes()[std::size_t(index)];
    switch (node.kind) {
    case FilterExpression::Node::Kind::And:
        return evaluate(node.left, valueOf) && evaluate(node.right, valueOf);
    case FilterExpression::Node::Kind::Or:
        return evaluate(node.left, valueOf) || evaluate(node.right, valueOf);
    case FilterExpression::Node::Kind::Compare:
        break;
    }
    const Compare &compare = m_compares[std::size_t(index)];
    const QVariant value = valueOf(compare.field);
    if (compare.field->DataType() == FieldType::Text) {
        // An empty text and a null compare alike, as the platform's filters had it.
        const QString text = value.isValid() ? value.toString() : QString();
        // The ordering is negative, zero or positive, so applying the filter's operator to it and
        // 0 gives the answer: 'abc' against 'abd' is negative, and Less holds. Case counts, and
        // the order is by UTF-16 units.
        const int order = text.compare(compare.literal.toString(), Qt::CaseSensitive);
        return compareWith(compare.op, order, 0);
    }
    // A null number or date matches no operator, not even <>, so Total <> '0' leaves out the rows
    // where Total is null.
    if (!value.isValid())
        return false;
    // Compared exactly, with no tolerance, so = on a float field needs the very same double.
    return compareWith(compare.op, value.toDouble(), compare.literal.toDouble());
}
