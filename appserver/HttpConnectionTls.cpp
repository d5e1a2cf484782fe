#include "appserver/HttpConnectionImpl.h"

// Apart from the plain connection: each is a long compilation of its own.
template class HttpConnection<TlsStream>;
