#pragma once

// What becomes of a window that is being closed; a close handler may change it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
