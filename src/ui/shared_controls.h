#pragma once

namespace zarn {

// Control ids shared by the main window and the wizard pages: a control with the same
// role carries the same id in both, so that the window logic that fills the file,
// output, size and count fields serves either.
inline constexpr int kFileField = 1002;
inline constexpr int kOutputField = 1004;
inline constexpr int kSizeField = 1007;
inline constexpr int kCountField = 1012;
inline constexpr int kChecksumField = 1018;
// The bar of a job the window runs: the main window's, and the wizard file page's while it
// rebuilds a set.
inline constexpr int kProgressBar = 1021;

}  // namespace zarn
