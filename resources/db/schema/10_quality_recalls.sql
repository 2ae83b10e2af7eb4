-- Quality controls and recalls.

CREATE TABLE quality_controls (
    id                INTEGER PRIMARY KEY AUTOINCREMENT,
    protocol_number   TEXT    NOT NULL,
    inspector_user_id INTEGER NOT NULL REFERENCES users(id),
    inspection_date   TEXT    NOT NULL,
    notes             TEXT,
    created_at        TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

-- The list's order, newest first: a window reads its first matches here
-- instead of sorting every control.
CREATE INDEX idx_quality_controls_date ON quality_controls(inspection_date, id);
-- The few whose date holds a text that is no stored date (stored as sent),
-- and the controls of an inspector: a search finds its candidates here.
CREATE INDEX idx_quality_controls_date_undated ON quality_controls(inspection_date)
    WHERE inspection_date <> '' AND inspection_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
CREATE INDEX idx_quality_controls_inspector ON quality_controls(inspector_user_id);

-- A controlled-lot row's id is the origin of its waste movement. The rows
-- and their issues go with their control; a controlled lot cannot be deleted.
CREATE TABLE quality_control_lots (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    quality_control_id  INTEGER NOT NULL REFERENCES quality_controls(id) ON DELETE CASCADE,
    lot_id              INTEGER NOT NULL REFERENCES lots(id),
    controlled_quantity REAL    NOT NULL,
    accepted_quantity   REAL    NOT NULL,
    outcome             TEXT    NOT NULL
);

CREATE INDEX idx_quality_control_lots_control ON quality_control_lots(quality_control_id);
-- A control's lots by outcome: the outcome badge a search matches is told
-- from this index alone.
CREATE INDEX idx_quality_control_lots_outcome ON quality_control_lots(quality_control_id, outcome);
CREATE INDEX idx_quality_control_lots_lot ON quality_control_lots(lot_id);
-- The controls that did not accept a lot, few beside the others: the list
-- of them tests each control here instead of reading its every lot.
CREATE INDEX idx_quality_control_lots_not_accepted ON quality_control_lots(quality_control_id)
    WHERE outcome <> 'accepted';

CREATE TABLE quality_control_issues (
    id                     INTEGER PRIMARY KEY AUTOINCREMENT,
    quality_control_lot_id INTEGER NOT NULL REFERENCES quality_control_lots(id) ON DELETE CASCADE,
    issue_type_id          INTEGER NOT NULL REFERENCES issue_types(id),
    description            TEXT    NOT NULL,
    affected_quantity      REAL    NOT NULL,
    corrective_action      TEXT
);

CREATE INDEX idx_quality_control_issues_lot ON quality_control_issues(quality_control_lot_id);

CREATE TABLE recall_types (
    id   INTEGER PRIMARY KEY,
    code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL
);

-- A recall's id is the origin of the waste movements it wrote.
CREATE TABLE recalls (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    recall_code        TEXT    NOT NULL,
    recall_type        INTEGER NOT NULL REFERENCES recall_types(id),
    opened_at          TEXT    NOT NULL,
    closed_at          TEXT,
    reason             TEXT    NOT NULL,
    authority_notified INTEGER NOT NULL DEFAULT 0,
    notes              TEXT
);

-- A lot is linked to a recall at most once: the writer inserts with INSERT OR
-- IGNORE. The links go with their recall; a recalled lot cannot be deleted.
CREATE TABLE recall_lots (
    recall_id INTEGER NOT NULL REFERENCES recalls(id) ON DELETE CASCADE,
    lot_id    INTEGER NOT NULL REFERENCES lots(id),
    UNIQUE (recall_id, lot_id)
);

CREATE INDEX idx_recall_lots_lot ON recall_lots(lot_id);
