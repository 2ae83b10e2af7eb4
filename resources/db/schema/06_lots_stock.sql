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
-- The warehouse lists the foods with a bought lot and sums the bought lots
-- of each food it shows: through this index alone, not by reading every lot
-- of a food (its own lots, made here, are many) to learn its type.
CREATE INDEX idx_lots_food_type ON lots(food_id, lot_type);
-- The lots needing action are a few among many. Alone on the status: with the
-- food in it, the planner would take it for the food's lots too.
CREATE INDEX idx_lots_status ON lots(status_id);
-- The dashboard counts the active lots expiring within days. Partial, so only
-- a statement that excludes the lots without expiry in the same words can
-- take it: the lists sorted by expiry keep their own indexes.
CREATE INDEX idx_lots_expiring ON lots(expiration_date) WHERE expiration_date <> '';
-- The few whose date holds a text that is no stored date (stored as sent):
-- a search that no date can hold still finds them as the lists show them.
CREATE INDEX idx_lots_expiry_undated ON lots(expiration_date)
    WHERE expiration_date <> '' AND expiration_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';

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

-- The stock ledger. origin_id names a delivery document, sale, production
-- batch, recall or controlled-lot row, and 0 for the discards of a
-- temperature incident, so it is not a reference. Those ids come from
-- different tables and overlap (a recall and a controlled-lot row both write
-- "waste"), so origin_kind says which table origin_id belongs to, and every
-- undo matches the kind as well as the id.
CREATE TABLE inventory_movements (
    id                 INTEGER PRIMARY KEY AUTOINCREMENT,
    lot_id             INTEGER NOT NULL REFERENCES lots(id),
    movement_type      TEXT    NOT NULL,
    quantity           REAL    NOT NULL,
    unit_of_measure_id INTEGER REFERENCES units_of_measure(id),
    movement_date      TEXT    NOT NULL,
    origin_id          INTEGER NOT NULL,
    origin_kind        TEXT    NOT NULL CHECK (origin_kind IN ('delivery_document', 'production_batch', 'sale',
                                                               'recall', 'quality_control_lot',
                                                               'temperature_incident')),
    notes              TEXT,
    created_by         INTEGER NOT NULL REFERENCES users(id),
    updated_at         TEXT    NOT NULL,
    updated_by         INTEGER NOT NULL REFERENCES users(id)
);

-- Serves the sums of a lot's movements from the index alone (type, origin
-- and quantity are in it) and the undo of one operation's movements by lot,
-- type and origin.
CREATE INDEX idx_inventory_movements_lot ON inventory_movements(lot_id, movement_type, origin_id, origin_kind, quantity);
-- The undo of a sale finds its movements of every lot by origin and type.
CREATE INDEX idx_inventory_movements_origin ON inventory_movements(origin_id, movement_type);
-- Whether a delivery brought stock in, from the index alone: the deliveries
-- list walks its rows asking it of each.
CREATE INDEX idx_inventory_movements_delivered ON inventory_movements(origin_id, movement_type, origin_kind, quantity) WHERE movement_type = 'incoming' AND origin_kind = 'delivery_document' AND quantity <> 0;

-- Per-lot totals of the ledger, one row per lot and movement type that has
-- movements. Reads that sum the whole ledger (stock of every food, dashboard
-- figures) add these few rows per lot instead of every movement. The
-- triggers below keep them in the same transaction as every change of a
-- movement, and always recompute a total from the movements of its lot and
-- type, so a total is exactly the sum of those movements: a running total
-- that subtracted deleted quantities would drift in the last bits.
CREATE TABLE lot_movement_totals (
    lot_id        INTEGER NOT NULL REFERENCES lots(id),
    movement_type TEXT    NOT NULL,
    quantity      REAL    NOT NULL,
    movements     INTEGER NOT NULL,
    PRIMARY KEY (lot_id, movement_type)
) WITHOUT ROWID;

-- What each lot holds by the dashboard's stock rule: what came in or was made
-- less what left ("return" subtracts here, and "adjustment" counts in
-- neither sum; the lot balance counts both as additions). One row per lot
-- that has movements, kept by the triggers below from the lot's totals with
-- the very expression of the view, so it equals the figure summed over the
-- totals to the last bit. The dashboard reads the lots in stock from the
-- partial index instead of grouping every total of every lot. The lot's food
-- category rides along (NULL when the lot or its food is missing, so such a
-- lot counts in no category), kept by the triggers on the lots' food and the
-- foods' category: the stock by category then reads one index, by category
-- and in lot order within it, as the grouped read added them.
CREATE TABLE lot_stock (
    lot_id      INTEGER PRIMARY KEY REFERENCES lots(id),
    available   REAL    NOT NULL,
    category_id INTEGER
);

CREATE INDEX idx_lot_stock_held ON lot_stock(lot_id, available) WHERE available > 0;
CREATE INDEX idx_lot_stock_category ON lot_stock(category_id, lot_id, available) WHERE available > 0;

CREATE VIEW lot_stock_by_totals AS
    SELECT t.lot_id,
           SUM(CASE WHEN t.movement_type IN ('incoming', 'production_output') THEN t.quantity ELSE 0 END)
           - SUM(CASE WHEN t.movement_type IN ('sale', 'waste', 'production_input', 'return') THEN t.quantity ELSE 0 END)
           AS available,
           (SELECT f.category_id FROM lots l JOIN foods f ON f.id = l.food_id WHERE l.id = t.lot_id) AS category_id
      FROM lot_movement_totals t GROUP BY t.lot_id;

-- What each bought lot received and how much of it lies in storage units
-- now (its open placements), for the lots that have received something. Kept
-- by the movement triggers above and the placement triggers below, always
-- recomputed from the rows with the view's own statement, so a total equals
-- the sum read from the placements to the last bit. The lots awaiting storage
-- are the few whose received total passes what is placed: the partial index
-- holds only those, so the dashboard does not visit every lot.
CREATE TABLE lot_placement_totals (
    lot_id   INTEGER PRIMARY KEY REFERENCES lots(id),
    received REAL    NOT NULL,
    placed   REAL    NOT NULL
);

CREATE INDEX idx_lot_placement_totals_short ON lot_placement_totals(lot_id, received, placed) WHERE received > placed;

CREATE VIEW lot_placement_totals_by_rows AS
    SELECT t.lot_id, t.quantity AS received,
           COALESCE((SELECT SUM(s.quantity) FROM lot_storage s WHERE s.lot_id = t.lot_id AND s.end_date IS NULL), 0.0)
           AS placed
      FROM lot_movement_totals t JOIN lots l ON l.id = t.lot_id
     WHERE t.movement_type = 'incoming' AND l.lot_type = 'incoming';

CREATE TRIGGER inventory_movements_total_after_insert AFTER INSERT ON inventory_movements
BEGIN
    INSERT OR REPLACE INTO lot_movement_totals (lot_id, movement_type, quantity, movements)
        SELECT NEW.lot_id, NEW.movement_type, SUM(quantity), COUNT(*) FROM inventory_movements
         WHERE lot_id = NEW.lot_id AND movement_type = NEW.movement_type;
    INSERT OR REPLACE INTO lot_stock (lot_id, available, category_id)
        SELECT lot_id, available, category_id FROM lot_stock_by_totals WHERE lot_id = NEW.lot_id;
    INSERT OR REPLACE INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows
         WHERE lot_id = NEW.lot_id AND NEW.movement_type = 'incoming';
END;

CREATE TRIGGER inventory_movements_total_after_delete AFTER DELETE ON inventory_movements
BEGIN
    DELETE FROM lot_movement_totals WHERE lot_id = OLD.lot_id AND movement_type = OLD.movement_type;
    INSERT INTO lot_movement_totals (lot_id, movement_type, quantity, movements)
        SELECT OLD.lot_id, OLD.movement_type, total, counted FROM (
            SELECT SUM(quantity) AS total, COUNT(*) AS counted FROM inventory_movements
             WHERE lot_id = OLD.lot_id AND movement_type = OLD.movement_type)
         WHERE counted > 0;
    DELETE FROM lot_stock WHERE lot_id = OLD.lot_id;
    INSERT INTO lot_stock (lot_id, available, category_id)
        SELECT lot_id, available, category_id FROM lot_stock_by_totals WHERE lot_id = OLD.lot_id;
    DELETE FROM lot_placement_totals WHERE lot_id = OLD.lot_id AND OLD.movement_type = 'incoming';
    INSERT INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows
         WHERE lot_id = OLD.lot_id AND OLD.movement_type = 'incoming';
END;

CREATE TRIGGER inventory_movements_total_after_update
AFTER UPDATE OF lot_id, movement_type, quantity ON inventory_movements
BEGIN
    DELETE FROM lot_movement_totals WHERE lot_id = OLD.lot_id AND movement_type = OLD.movement_type;
    INSERT INTO lot_movement_totals (lot_id, movement_type, quantity, movements)
        SELECT OLD.lot_id, OLD.movement_type, total, counted FROM (
            SELECT SUM(quantity) AS total, COUNT(*) AS counted FROM inventory_movements
             WHERE lot_id = OLD.lot_id AND movement_type = OLD.movement_type)
         WHERE counted > 0;
    DELETE FROM lot_stock WHERE lot_id = OLD.lot_id;
    INSERT INTO lot_stock (lot_id, available, category_id)
        SELECT lot_id, available, category_id FROM lot_stock_by_totals WHERE lot_id = OLD.lot_id;
    DELETE FROM lot_placement_totals WHERE lot_id = OLD.lot_id AND OLD.movement_type = 'incoming';
    INSERT INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows
         WHERE lot_id = OLD.lot_id AND OLD.movement_type = 'incoming';
    INSERT OR REPLACE INTO lot_movement_totals (lot_id, movement_type, quantity, movements)
        SELECT NEW.lot_id, NEW.movement_type, SUM(quantity), COUNT(*) FROM inventory_movements
         WHERE lot_id = NEW.lot_id AND movement_type = NEW.movement_type;
    INSERT OR REPLACE INTO lot_stock (lot_id, available, category_id)
        SELECT lot_id, available, category_id FROM lot_stock_by_totals WHERE lot_id = NEW.lot_id;
    INSERT OR REPLACE INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows
         WHERE lot_id = NEW.lot_id AND NEW.movement_type = 'incoming';
END;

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

CREATE TRIGGER lot_storage_placed_after_insert AFTER INSERT ON lot_storage
BEGIN
    INSERT OR REPLACE INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows WHERE lot_id = NEW.lot_id;
END;

CREATE TRIGGER lot_storage_placed_after_delete AFTER DELETE ON lot_storage
BEGIN
    INSERT OR REPLACE INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows WHERE lot_id = OLD.lot_id;
END;

CREATE TRIGGER lot_storage_placed_after_update AFTER UPDATE OF lot_id, quantity, end_date ON lot_storage
BEGIN
    INSERT OR REPLACE INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows WHERE lot_id IN (OLD.lot_id, NEW.lot_id);
END;

-- A lot's type decides whether it can await storage at all.
CREATE TRIGGER lots_placement_type_after_update AFTER UPDATE OF lot_type ON lots
BEGIN
    DELETE FROM lot_placement_totals WHERE lot_id = OLD.id;
    INSERT INTO lot_placement_totals (lot_id, received, placed)
        SELECT lot_id, received, placed FROM lot_placement_totals_by_rows WHERE lot_id = NEW.id;
END;

CREATE TRIGGER foods_stock_category_after_update AFTER UPDATE OF category_id ON foods
BEGIN
    UPDATE lot_stock SET category_id = NEW.category_id WHERE lot_id IN (SELECT id FROM lots WHERE food_id = NEW.id);
END;

CREATE TRIGGER lots_stock_category_after_update AFTER UPDATE OF food_id ON lots
BEGIN
    UPDATE lot_stock SET category_id = (SELECT category_id FROM lot_stock_by_totals WHERE lot_id = NEW.id)
     WHERE lot_id = NEW.id;
END;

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
-- The list shows the latest recorded first, a window at a time.
CREATE INDEX idx_lots_rejected_created ON lots_rejected(created_at, id);
-- A search finds the rows by their document's date here, and the few whose
-- date holds a text that is no stored date (stored as sent) in the second.
CREATE INDEX idx_lots_rejected_document_date ON lots_rejected(delivery_document_date);
CREATE INDEX idx_lots_rejected_document_date_undated ON lots_rejected(delivery_document_date)
    WHERE delivery_document_date <> '' AND delivery_document_date NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*';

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
