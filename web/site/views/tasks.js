// The tasks of each program's section: the list with each task's state, the
// open task's text and hint, Check turned into "Check the task" while a task
// is open (the editor's Check, views/editor.js), and a teacher's form that
// makes a link to a task of their own from their build.
const element = (tag, properties = {}, ...children) => {
  const made = document.createElement(tag);
  Object.assign(made, properties);
  made.append(...children);
  return made;
};

// A task's line of text with its `code` spans.
const inline = (text) => text.split("`").map((part, i) => (i % 2 === 1 ? element("code", { textContent: part }) : part));

// Paragraphs of a task's text (apart by a blank line).
const paragraphs = (text) => text.split("\n\n").map((paragraph) => element("p", {}, ...inline(paragraph)));

const seconds = (ms) => `${(ms / 1000).toFixed(1)} s`;
const clock = (date) => date.toTimeString().slice(0, 5);

class ProgramTasks {
  constructor({ playground, editors, section }) {
    this.playground = playground;
    this.editors = editors;
    this.program = section.id;
    this.open = null; // the id of the open task
    const title = `${this.program}-tasks-title`;
    this.list = element("ol", { className: "task-list" });
    this.panel = element("div", { className: "task", hidden: true });
    this.panel.setAttribute("role", "region");
    this.said = element("p", { className: "task-said", role: "status" });
    this.root = element(
      "section",
      { className: "tasks" },
      element("h3", { id: title, textContent: "Tasks" }),
      element("p", {}, "Change the program as a task asks, build it, and Check the task: each case is run on your build and compared with what the task expects."),
      window.playgroundEmbedded === undefined
        ? ""
        : element("p", {}, "Checking a task runs your build, and building needs the served site: this one-file page holds no compiler."),
      this.list,
      this.said,
      this.panel,
      this.teacherForm(),
    );
    this.root.setAttribute("aria-labelledby", title);
    section.querySelector("details.source").before(this.root);
  }

  async refresh() {
    const tasks = await this.playground.tasks(this.program);
    this.list.replaceChildren(
      ...tasks.map((task) => {
        const open = element("button", { type: "button" }, ...inline(task.title));
        open.dataset.task = task.id;
        if (task.id === this.open) open.setAttribute("aria-current", "true");
        open.addEventListener("click", () => this.openTask(task.id));
        const state = element("span", { className: `task-state ${task.state.replace(" ", "-")}`, textContent: task.state });
        return element("li", {}, open, " ", state, task.fromLink ? element("span", { className: "from-link", textContent: " (from a link)" }) : "");
      }),
    );
    if (!this.playground.stateKept) {
      this.said.textContent = "This browser did not keep the tasks' states: they will be gone after a reload.";
    }
  }

  async openTask(id, { focus = true } = {}) {
    const task = await this.playground.task(this.program, id);
    this.open = id;
    const heading = element("h4", { tabIndex: -1 }, ...inline(task.title));
    const leave = element("button", { type: "button", textContent: "Leave the task" });
    leave.dataset.action = "leave-task";
    leave.addEventListener("click", () => this.leave());
    this.panel.replaceChildren(
      heading,
      ...paragraphs(task.text),
      task.hint === "" ? "" : element("details", { className: "hint" }, element("summary", { textContent: "Hint" }), ...paragraphs(task.hint)),
      element("p", { className: "task-how" }, "Edit the source below, Build, then Check the task."),
      element("div", { className: "task-controls" }, leave),
    );
    this.panel.setAttribute("aria-label", `Task: ${task.title.replaceAll("`", "")}`);
    this.panel.hidden = false;
    await this.editors.useTaskCheck(this.program, { run: (status, table) => this.check(task, status, table) });
    await this.refresh();
    if (focus) heading.focus();
  }

  async leave() {
    this.open = null;
    this.panel.hidden = true;
    this.panel.replaceChildren();
    await this.editors.useTaskCheck(this.program, null);
    await this.refresh();
    this.list.querySelector("button")?.focus();
  }

  async check(task, status, table) {
    const at = this.playground.builtAt(this.program);
    status.textContent = "Checking the task…";
    table.replaceChildren();
    const start = performance.now();
    try {
      const { solved, rows } = await this.playground.checkTask(this.program, task.id);
      const good = rows.filter((row) => row.asExpected).length;
      const whose = at === null ? "the original program: no build of yours yet" : `your build of ${clock(at)}`;
      status.textContent = `${solved ? "Solved" : "Not yet"}: ${good} of ${rows.length} cases as expected (${whose}; ${seconds(performance.now() - start)}).`;
      const made = element("table");
      made.append(element("caption", {}, "Check of the task “", ...inline(task.title), "”"));
      made.append(element("tr", {}, ...["Case", "As expected?", "First difference (expected / your build)"].map((text) =>
        element("th", { scope: "col", textContent: text }))));
      for (const row of rows) {
        const differences = Object.entries(row.differences).map(([what, { line, original, build }]) =>
          element("div", {}, element("strong", { textContent: `${what}, line ${line}: ` }),
            element("code", { textContent: JSON.stringify(original) }), " / ", element("code", { textContent: JSON.stringify(build) })));
        made.append(element("tr", { className: row.asExpected ? "same" : "different" },
          element("td", { textContent: row.name }),
          element("td", { textContent: row.asExpected ? "as expected" : "not as expected" }),
          element("td", {}, ...differences)));
      }
      table.replaceChildren(made);
    } catch (error) {
      status.textContent = `The task could not be checked: ${error.message}`;
    }
    await this.refresh();
  }

  // A teacher's task: a title and a text, and the editor's edits as the
  // starting point if asked, made into a link from the teacher's build.
  teacherForm() {
    const id = (name) => `${this.program}-task-${name}`;
    const title = element("input", { id: id("title"), type: "text", autocomplete: "off" });
    const text = element("textarea", { id: id("text"), rows: 4 });
    const withEdits = element("input", { id: id("with-edits"), type: "checkbox" });
    const make = element("button", { type: "button", textContent: "Make the task link" });
    make.dataset.action = "make-task-link";
    const said = element("p", { className: "task-link-said", role: "status" });
    const link = element("input", { id: id("link"), type: "text", readOnly: true, hidden: true });
    const linkLabel = element("label", { htmlFor: id("link"), hidden: true, textContent: "The task's link" });
    make.addEventListener("click", async () => {
      make.disabled = true;
      said.textContent = "Making the link: your build runs on the cases…";
      link.hidden = linkLabel.hidden = true;
      try {
        const edits = withEdits.checked ? await this.editors.editsOf(this.program) : {};
        link.value = await this.playground.taskLink({ program: this.program, title: title.value, text: text.value, edits });
        said.textContent = `The link holds the task and what your build gives on the cases, not your sources (${link.value.length} characters).`;
        link.hidden = linkLabel.hidden = false;
        link.select();
      } catch (error) {
        said.textContent = error.message;
      } finally {
        make.disabled = false;
      }
    });
    return element(
      "details",
      { className: "make-task" },
      element("summary", { textContent: "Make a task for a student" }),
      element("p", {}, "Build the answer first: the task expects what your build gives on this program's Check cases. The link holds your text, those results and, if you ask, the editor's edits as the student's starting point; never your build's sources."),
      element("label", { htmlFor: id("title"), textContent: "Title" }),
      title,
      element("label", { htmlFor: id("text"), textContent: "Text (`code` in backquotes)" }),
      text,
      element("label", { className: "check" }, withEdits, " Start the student from the editor's edits (change them back from your answer first)"),
      element("div", { className: "task-controls" }, make),
      said,
      linkLabel,
      link,
    );
  }
}

// The tasks of every section; resolves once their lists are shown.
export function createTaskViews({ playground, editors }) {
  const views = {};
  for (const section of document.querySelectorAll("section.program")) {
    views[section.id] = new ProgramTasks({ playground, editors, section });
  }
  playground.onTasksChanged((program) => views[program]?.refresh());
  const ready = Promise.all(Object.values(views).map((view) => view.refresh()));
  return {
    ready,
    // Opens a teacher's task from `url`: resolves to true when one was
    // opened, false for a task link the page cannot read, null where the
    // URL holds none. Its starting edits go to the editor, nothing is built
    // or run.
    async openLinkedTask(url) {
      let task;
      try {
        task = await playground.openLinkedTask(url);
      } catch {
        return false;
      }
      if (task === null) return null;
      const view = views[task.program];
      if (Object.keys(task.edits).length > 0) await editors.openEdits(task.program, task.edits);
      await view.openTask(task.id, { focus: false });
      view.root.scrollIntoView();
      view.panel.querySelector("h4").focus();
      return true;
    },
  };
}
