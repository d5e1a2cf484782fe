#pragma once

#include "AppServerProcess.h"
#include "GuiTestFixture.h"

#include <memory>

// A GUI test suite that shares one demo application server: started before the suite's first
// test, stopped after its last. Each test starts by checking that the server runs.
class DemoServerFixture : public GuiTestFixture
{
public:
    static void SetUpTestSuite() { s_server = std::make_unique<AppServerProcess>(); }
    static void TearDownTestSuite() { s_server.reset(); }

protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        ASSERT_TRUE(s_server && s_server->isRunning())
            << (s_server ? s_server->errorString().toStdString() : std::string("no server"));
    }

    static AppServerProcess &server() { return *s_server; }

private:
    static inline std::unique_ptr<AppServerProcess> s_server;
};
