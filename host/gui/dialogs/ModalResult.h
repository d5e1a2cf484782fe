#pragma once

// Answers of modal dialogs and message boxes. The values are those the host's callers compare
// with (6 Yes, 7 No, 2 Cancel), shared by message dialogs and the application's message box.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};
