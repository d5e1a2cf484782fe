#pragma once

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// A JSON value as a stream of events, from a text (parseJsonEvents) or from a tree
// (walkJsonEvents), so that one handler decodes both. A handler has:
//   null() boolean(bool) integer(qint64) unsignedInteger(quint64) number(double)
//   string(std::string_view) binary() startObject() key(std::string_view) endObject()
//   startArray() endArray()
// and raises to stop.

template<class Handler>
void walkJsonEvents(const nlohmann::json &value, Handler &handler)
{
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        handler.null();
        return;
    case Type::boolean:
        handler.boolean(value.get<bool>());
        return;
    case Type::number_integer:
        handler.integer(value.get<qint64>());
        return;
    case Type::number_unsigned:
        handler.unsignedInteger(value.get<quint64>());
        return;
    case Type::number_float:
        handler.number(value.get<double>());
        return;
    case Type::string:
        handler.string(value.get_ref<const std::string &>());
        return;
    case Type::binary:
        handler.binary();
        return;
    case Type::object:
        handler.startObject();
        for (auto it = value.begin(); it != value.end(); ++it) {
            handler.key(it.key());
            walkJsonEvents(it.value(), handler);
        }
        handler.endObject();
        return;
    case Type::array:
        handler.startArray();
        for (const nlohmann::json &item : value)
            walkJsonEvents(item, handler);
        handler.endArray();
        return;
    }
}

template<class Handler>
class JsonSaxAdapter
{
public:
    explicit JsonSaxAdapter(Handler &handler)
        : m_handler(handler)
    { }

    bool null() { return m_handler.null(), true; }
    bool boolean(bool value) { return m_handler.boolean(value), true; }
    bool number_integer(nlohmann::json::number_integer_t value)
    {
        return m_handler.integer(qint64(value)), true;
    }
    bool number_unsigned(nlohmann::json::number_unsigned_t value)
    {
        return m_handler.unsignedInteger(quint64(value)), true;
    }
    bool number_float(nlohmann::json::number_float_t value, const std::string &)
    {
        return m_handler.number(value), true;
    }
    bool string(std::string &value) { return m_handler.string(value), true; }
    bool binary(nlohmann::json::binary_t &) { return m_handler.binary(), true; }
    bool start_object(std::size_t) { return m_handler.startObject(), true; }
    bool key(std::string &value) { return m_handler.key(value), true; }
    bool end_object() { return m_handler.endObject(), true; }
    bool start_array(std::size_t) { return m_handler.startArray(), true; }
    bool end_array() { return m_handler.endArray(), true; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &error)
    {
        m_error = error.what();
        return false;
    }

    const std::string &error() const { return m_error; }

private:
    Handler &m_handler;
    std::string m_error;
};

// Parses a whole text into the handler; false, with the parser's message, when it is not JSON.
template<class Handler>
bool parseJsonEvents(std::string_view text, Handler &handler, std::string *error)
{
    JsonSaxAdapter<Handler> adapter(handler);
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &adapter);
    if (!ok && error)
        *error = adapter.error();
    return ok;
}

// Builds a tree from events, as nlohmann's own parser does (a repeated key keeps the last).
class JsonTreeBuilder
{
public:
    void null() { place(nullptr); }
    void boolean(bool value) { place(value); }
    void integer(qint64 value) { place(value); }
    void unsignedInteger(quint64 value) { place(value); }
    void number(double value) { place(value); }
    void string(std::string_view value) { place(std::string(value)); }
    void binary() { place(nlohmann::json::binary({})); }
    void startObject() { m_open.push_back(&place(nlohmann::json::object())); }
    void startArray() { m_open.push_back(&place(nlohmann::json::array())); }
    void endObject() { m_open.pop_back(); }
    void endArray() { m_open.pop_back(); }
    void key(std::string_view value) { m_key.assign(value); }

    // Places an already built value where the next one goes.
    nlohmann::json &place(nlohmann::json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return m_root;
        }
        nlohmann::json &parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return parent.back();
        }
        nlohmann::json &slot = parent[m_key];
        slot = std::move(value);
        return slot;
    }
    bool complete() const { return m_open.empty(); }
    int depth() const { return int(m_open.size()); }
    nlohmann::json take() { return std::move(m_root); }

private:
    nlohmann::json m_root;
    // Containers still open; only the innermost grows, so the pointers stay valid.
    std::vector<nlohmann::json *> m_open;
    std::string m_key;
};
