#include "support/fake_server/fake_server.h"

namespace tarvik::testing {

struct FakeServer::Impl
{ };

FakeServer::FakeServer(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) { }

FakeServer::~FakeServer() = default;

} // namespace tarvik::testing
