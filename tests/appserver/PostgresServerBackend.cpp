// The server tests of this program run on one private PostgreSQL instance, started before the
// first test and removed after the last; each test gets a fresh database of it.

#include "ServerBackend.h"

#include "PostgresInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PostgresEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_instance = std::make_unique<PostgresInstance>();
        // A missing PostgreSQL fails the program instead of skipping its tests.
        ASSERT_TRUE(s_instance->isRunning()) << "cannot run the server tests on PostgreSQL: "
                                             << s_instance->errorString().toStdString();
    }
    void TearDown() override { s_instance.reset(); }

    static std::unique_ptr<PostgresInstance> s_instance;
};

std::unique_ptr<PostgresInstance> PostgresEnvironment::s_instance;

// GoogleTest owns the environment; registering it here, before main, keeps the shared main.
[[maybe_unused]] ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

} // namespace

PostgresInstance *serverTestPostgres()
{
    return PostgresEnvironment::s_instance.get();
}
