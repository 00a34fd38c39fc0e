// A fault the tests inject into the atomic file layer. The program never
// sets it; only the tests include this header.
#pragma once

// From now on every atomic file's writes fail, as on a full disk, once
// `bytes` bytes have reached its temporary file: the write that crosses the
// limit stores the bytes up to it and then reports failure. A negative value
// turns the fault off again.
void atomic_file_fail_after(long long bytes);
