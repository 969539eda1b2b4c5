// What the page's editor takes from CodeMirror 6, bundled by esbuild into
// site/vendor/codemirror/codemirror.js when the site is built.
export { EditorState, Compartment, Prec, RangeSetBuilder, StateEffect, StateField } from "@codemirror/state";
export {
  Decoration,
  EditorView,
  WidgetType,
  keymap,
  lineNumbers,
  highlightActiveLine,
  highlightActiveLineGutter,
  drawSelection,
} from "@codemirror/view";
export { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
export { bracketMatching, indentOnInput, syntaxHighlighting, HighlightStyle } from "@codemirror/language";
export { tags } from "@lezer/highlight";
export { cpp } from "@codemirror/lang-cpp";
export { linter, lintGutter, setDiagnostics, forEachDiagnostic } from "@codemirror/lint";
export { search, searchKeymap, highlightSelectionMatches, openSearchPanel } from "@codemirror/search";
