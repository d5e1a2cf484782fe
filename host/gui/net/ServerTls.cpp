/*
 * Keeps the TLS settings for the whole process behind a mutex, exchanged by copy.
 */
#include "net/ServerTls.h"

#include <mutex>

namespace {

std::mutex g_mutex;
ServerTls g_tls;

} // namespace

void setServerTls(const ServerTls &tls)
{
    std::lock_guard lock(g_mutex);
    g_tls = tls;
}

ServerTls serverTls()
{
    std::lock_guard lock(g_mutex);
    return g_tls;
}
