/*
 * Generates the HttpConnection code for plain TCP and for TLS.
 */
#include "appserver/HttpConnectionImpl.h"

template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;
