// The run driver of quillmap-export: a machine's file in, the standalone SVG file, the TikZ
// picture or a complete LaTeX document out; the one place where its failures become messages
// and exit statuses.
#pragma once

namespace quillmap::exporting {

// Runs the whole job and returns the exit status.
int run(int argc, char** argv);

}  // namespace quillmap::exporting
