-- Lots and stock: lots with their status and history, the stock ledger, lot
-- storage, rejected lots, label formats and lot composition.
--
-- A lot is deleted only when the operation that created it is undone. Every
-- record that uses a lot (movements, placements, sales, productions,
-- controls, recalls, incidents, delivery lines) makes that deletion fail until
-- the record itself is undone.

CREATE TABLE lot_status (
    id          INTEGER PRIMARY KEY,
    code        TEXT NOT NULL UNIQUE,
    description TEXT NOT NULL
);

CREATE TABLE lots (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    lot_uuid           TEXT    NOT NULL,
    supplier_id        INTEGER NOT NULL REFERENCES companies(id),
    number             TEXT    NOT NULL,
    food_id            INTEGER NOT NULL REFERENCES foods(id),
    lot_type           TEXT    NOT NULL,
    production_date    TEXT,
    -- The empty text stands for a lot without expiry.
    expiration_date    TEXT    NOT NULL,
    unit_of_measure_id INTEGER NOT NULL REFERENCES units_of_measure(id),
    temp_detected      REAL,
    temp_expected_min  REAL,
    temp_expected_max  REAL,
    notes              TEXT,
    status_id          INTEGER NOT NULL REFERENCES lot_status(id),
    created_at         TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by         INTEGER NOT NULL REFERENCES users(id)
);

-- Receiving looks a lot up by food, supplier and number before creating one.
CREATE INDEX idx_lots_food ON lots(food_id, supplier_id, number);
CREATE INDEX idx_lots_supplier ON lots(supplier_id, lot_type);

-- Append-only journal. It outlives the lot, so lot_id is not a reference.
CREATE TABLE lot_status_history (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    lot_id     INTEGER NOT NULL,
    old_status INTEGER NOT NULL REFERENCES lot_status(id),
    new_status INTEGER NOT NULL REFERENCES lot_status(id),
    changed_by INTEGER NOT NULL REFERENCES users(id),
    reason     TEXT,
    changed_at TEXT    NOT NULL DEFAULT (datetime('now', 'localtime'))
);

-- The stock ledger. origin_id names a delivery, sale, batch, recall or
-- controlled-lot row depending on the type, and 0 for the discards of a
-- temperature incident, so it is not a reference.
CREATE TABLE inventory_movements (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    lot_id             INTEGER NOT NULL REFERENCES lots(id),
    movement_type      TEXT    NOT NULL,
    quantity           REAL    NOT NULL,
    unit_of_measure_id INTEGER REFERENCES units_of_measure(id),
    movement_date      TEXT    NOT NULL,
    origin_id          INTEGER NOT NULL,
    notes              TEXT,
    created_by         INTEGER NOT NULL REFERENCES users(id),
    updated_at         TEXT    NOT NULL,
    updated_by         INTEGER NOT NULL REFERENCES users(id)
);

-- Serves the balance of a lot from the index alone (type and quantity are
-- in it) and the undo of one operation's movements by lot, type and origin.
CREATE INDEX idx_inventory_movements_lot ON inventory_movements(lot_id, movement_type, origin_id, quantity);
-- The undo of a sale finds its movements of every lot by origin and type.
CREATE INDEX idx_inventory_movements_origin ON inventory_movements(origin_id, movement_type);

CREATE TABLE lot_storage (
    id              INTEGER PRIMARY KEY AUTOINCREMENT,
    lot_id          INTEGER NOT NULL REFERENCES lots(id),
    storage_unit_id INTEGER NOT NULL REFERENCES storage_units(id),
    quantity        REAL    NOT NULL,
    start_date      TEXT    NOT NULL,
    -- NULL while the quantity is still in the unit.
    end_date        TEXT
);

CREATE INDEX idx_lot_storage_lot ON lot_storage(lot_id, end_date);
CREATE INDEX idx_lot_storage_unit ON lot_storage(storage_unit_id, end_date);

-- A rejected line keeps copies of the document's and the food's data so it
-- reads on its own.
CREATE TABLE lots_rejected (
    id                       INTEGER PRIMARY KEY AUTOINCREMENT,
    delivery_document_id     INTEGER REFERENCES delivery_documents(id),
    delivery_document_number TEXT    NOT NULL,
    delivery_document_date   TEXT    NOT NULL,
    lot_id                   INTEGER REFERENCES lots(id),
    supplier_id              INTEGER NOT NULL REFERENCES companies(id),
    supplier_food_barcode    TEXT,
    supplier_food_name       TEXT    NOT NULL,
    supplier_lot_number      TEXT    NOT NULL,
    received_quantity        REAL    NOT NULL,
    rejected_quantity        REAL    NOT NULL,
    unit_of_measure_id       INTEGER NOT NULL REFERENCES units_of_measure(id),
    issue_category_id        INTEGER NOT NULL REFERENCES issue_categories(id),
    issue_type_id            INTEGER NOT NULL REFERENCES issue_types(id),
    description              TEXT,
    quality_control_lot_id   INTEGER REFERENCES quality_control_lots(id),
    protocol_number          TEXT,
    created_at               TEXT    NOT NULL DEFAULT (datetime('now', 'localtime')),
    created_by               INTEGER NOT NULL REFERENCES users(id)
);

CREATE INDEX idx_lots_rejected_document ON lots_rejected(delivery_document_id);
CREATE INDEX idx_lots_rejected_lot ON lots_rejected(lot_id);

CREATE TABLE label_templates (
    id               INTEGER PRIMARY KEY AUTOINCREMENT,
    name             TEXT    NOT NULL,
    code             TEXT    NOT NULL,
    description      TEXT,
    paper_width_mm   REAL    NOT NULL,
    paper_height_mm  REAL    NOT NULL,
    orientation      TEXT    NOT NULL,
    template_data    TEXT,
    available_fields TEXT    NOT NULL,
    active           INTEGER NOT NULL DEFAULT 1,
    created_by       INTEGER NOT NULL REFERENCES users(id)
);

-- Read only: the trace queries follow its links both ways.
CREATE TABLE lot_components (
    id               INTEGER PRIMARY KEY,
    parent_lot_id    INTEGER NOT NULL REFERENCES lots(id),
    component_lot_id INTEGER NOT NULL REFERENCES lots(id)
);

CREATE INDEX idx_lot_components_parent ON lot_components(parent_lot_id);
CREATE INDEX idx_lot_components_component ON lot_components(component_lot_id);
