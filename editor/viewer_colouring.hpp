// The keyword colouring of the viewer's rows: the same keyword colour file and tokeniser as the
// editor's lines. Block comments run on from row to row, from the state above the first row.
#pragma once

namespace editor {

// Installs the colouring as the viewer's keyword stage.
void InstallViewerColouring();

}  // namespace editor
