-- Receiving: delivery documents, their receiving control, their lines and the
-- control result of each line.
--
-- A delivery and its control are never deleted; a line and its control
-- result are deleted one lot at a time, before the lot itself. So nothing
-- cascades here: a direct deletion of a document or a control fails while it
-- has lines.

CREATE TABLE delivery_documents (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    document_number TEXT    NOT NULL,
    document_date   TEXT    NOT NULL,
    sender_id       INTEGER NOT NULL REFERENCES companies(id),
    -- The receiving page sends 0 when no carrier is chosen, so this is not a
    -- reference.
    carrier_id      INTEGER,
    received_date   TEXT    NOT NULL,
    notes           TEXT,
    created_at      TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE INDEX idx_delivery_documents_date ON delivery_documents(document_date);
-- The few whose date holds a text that is no stored date (stored as sent):
-- a search that no date can hold still finds them as the lists show them.
CREATE INDEX idx_delivery_documents_date_undated ON delivery_documents(document_date)
    WHERE document_date <> '' AND document_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
-- The received deliveries are listed latest received first, a window at a time.
CREATE INDEX idx_delivery_documents_received ON delivery_documents(received_date, id);

CREATE TABLE delivery_controls (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    delivery_document_id INTEGER NOT NULL REFERENCES delivery_documents(id),
    protocol_number      TEXT    NOT NULL,
    inspector_user_id    INTEGER NOT NULL REFERENCES users(id),
    inspection_date      TEXT    NOT NULL,
    notes                TEXT,
    created_at           TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

CREATE INDEX idx_delivery_controls_document ON delivery_controls(delivery_document_id);
-- The deliveries controlled in a range of dates, read from the index alone.
CREATE INDEX idx_delivery_controls_date ON delivery_controls(inspection_date, delivery_document_id);
-- The few whose date holds a text that is no stored date (stored as sent):
-- a search that no date can hold still finds them as the lists show them.
CREATE INDEX idx_delivery_controls_date_undated ON delivery_controls(inspection_date)
    WHERE inspection_date <> '' AND inspection_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';
-- The non-conformities a document may refer to are offered in the order of
-- their control's protocol.
CREATE INDEX idx_delivery_controls_protocol ON delivery_controls(protocol_number);

CREATE TABLE delivery_document_items (
    id                   INTEGER PRIMARY KEY AUTOINCREMENT,
    delivery_document_id INTEGER NOT NULL REFERENCES delivery_documents(id),
    -- NULL for a line refused whole.
    lot_id               INTEGER REFERENCES lots(id),
    quantity             REAL    NOT NULL,
    unit_of_measure_id   INTEGER NOT NULL REFERENCES units_of_measure(id),
    notes                TEXT
);

CREATE INDEX idx_delivery_document_items_document ON delivery_document_items(delivery_document_id, lot_id);
CREATE INDEX idx_delivery_document_items_lot ON delivery_document_items(lot_id);
-- The deliveries of a set of lots, read from the index alone: a search that
-- finds many foods or suppliers counts their deliveries through it.
CREATE INDEX idx_delivery_document_items_lot_document ON delivery_document_items(lot_id, delivery_document_id);

CREATE TABLE delivery_control_issues (
    id                  INTEGER PRIMARY KEY AUTOINCREMENT,
    delivery_control_id INTEGER NOT NULL REFERENCES delivery_controls(id),
    lot_id              INTEGER REFERENCES lots(id),
    issue_category_id   INTEGER REFERENCES issue_categories(id),
    -- NULL when the line has no issue.
    issue_type_id       INTEGER REFERENCES issue_types(id),
    controlled_quantity REAL    NOT NULL,
    accepted_quantity   REAL    NOT NULL,
    rejected_quantity   REAL    NOT NULL,
    outcome             TEXT    NOT NULL,
    description         TEXT,
    corrective_action   TEXT,
    created_at          TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by          INTEGER NOT NULL REFERENCES users(id)
);

CREATE INDEX idx_delivery_control_issues_control ON delivery_control_issues(delivery_control_id, lot_id);
CREATE INDEX idx_delivery_control_issues_lot ON delivery_control_issues(lot_id);
-- The few lines not accepted whole, which the "not compliant" filter reads.
CREATE INDEX idx_delivery_control_issues_not_accepted ON delivery_control_issues(delivery_control_id)
    WHERE outcome IN ('partially_accepted', 'rejected');
