/*
 * Instantiates the plain TCP connection's members, matching the header's extern declaration.
 */
#include "appserver/HttpConnectionImpl.h"

template class HttpConnection<PlainStream>;
