#include "data/TDataSource.h"

TDataSource::~TDataSource() = default;
