#pragma once

// The engine's tests start from the shared engine set-up (support/process_engine_setup.h).

#include "config/api_client.h"
#include "storages/abstract_box.h"
#include "support/fake_server/fake_server.h"
#include "support/process_engine_setup.h"
#include "support/test_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik::testing {

class ProcessFormTest : public ProcessEngineSetup
{ };

} // namespace tarvik::testing
