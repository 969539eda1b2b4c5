// What the page adds to CodeMirror: a diagnostic's message shown under its
// line without hovering, and wrapped lines that keep their indentation.
import { Decoration, EditorView, RangeSetBuilder, StateEffect, StateField, WidgetType } from "../vendor/codemirror/codemirror.js";

class MessageWidget extends WidgetType {
  constructor(diagnostics) {
    super();
    this.diagnostics = diagnostics;
  }

  eq(other) {
    return JSON.stringify(other.diagnostics) === JSON.stringify(this.diagnostics);
  }

  toDOM() {
    const box = document.createElement("div");
    box.className = "cm-inline-messages";
    for (const { severity, message, column } of this.diagnostics) {
      const line = document.createElement("div");
      line.className = `cm-inline-message cm-inline-${severity}`;
      line.textContent = `${severity} (column ${column}): ${message}`;
      box.append(line);
    }
    return box;
  }

  ignoreEvent() {
    return false;
  }
}

// Sets the messages shown under lines: [{line, column, severity, message}].
export const setMessages = StateEffect.define();

function messageDecorations(doc, diagnostics) {
  const byLine = new Map();
  for (const diagnostic of diagnostics) {
    const line = Math.min(Math.max(diagnostic.line, 1), doc.lines);
    if (!byLine.has(line)) byLine.set(line, []);
    byLine.get(line).push(diagnostic);
  }
  const builder = new RangeSetBuilder();
  for (const line of [...byLine.keys()].sort((a, b) => a - b)) {
    const end = doc.line(line).to;
    builder.add(end, end, Decoration.widget({ widget: new MessageWidget(byLine.get(line)), block: true, side: 1 }));
  }
  return builder.finish();
}

// The messages as block widgets after their lines; an edit moves them with
// the text (and drops those whose line is gone).
export const inlineMessages = StateField.define({
  create: () => Decoration.none,
  update(decorations, transaction) {
    let next = decorations.map(transaction.changes);
    for (const effect of transaction.effects) {
      if (effect.is(setMessages)) next = messageDecorations(transaction.state.doc, effect.value);
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

// A wrapped line continues under its first character, not at the margin:
// each line is indented by its leading blanks (a tab counting as the tab
// size), and its first row drawn that much to the left again.
function indentDecorations(state) {
  const builder = new RangeSetBuilder();
  const tab = state.tabSize;
  for (let number = 1; number <= state.doc.lines; number++) {
    const line = state.doc.line(number);
    let columns = 0;
    for (const character of line.text) {
      if (character === " ") columns++;
      else if (character === "\t") columns += tab - (columns % tab);
      else break;
    }
    if (columns === 0) continue;
    builder.add(
      line.from,
      line.from,
      Decoration.line({ attributes: { style: `padding-left: calc(${columns}ch + 6px); text-indent: -${columns}ch` } }),
    );
  }
  return builder.finish();
}

export const wrappedIndent = StateField.define({
  create: (state) => indentDecorations(state),
  update: (decorations, transaction) => (transaction.docChanged ? indentDecorations(transaction.state) : decorations),
  provide: (field) => EditorView.decorations.from(field),
});
