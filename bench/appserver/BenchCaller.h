#pragma once

#include "core/Variant.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

// A release-service call as the desktop sends it, over one kept-alive connection logged in as
// the benchmarks' operator; returns the payload and throws on any refusal.
class BenchCaller
{
public:
    explicit BenchCaller(int port);

    Variant call(const char *method, const nlohmann::json &args);
    // The server's /ping on the same connection: an HTTP exchange with no session or work.
    void ping();

private:
    httplib::Client m_client;
    std::string m_token;
};
