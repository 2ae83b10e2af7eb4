-- Warehouse lot totals: each bought lot's per-type totals as the warehouse
-- situation counts them (coming in, going out, and the change of what is
-- available), keyed by the lot's food first. A row is a copy of one total,
-- never a sum: a change touches only the rows of its own lot, and the figures
-- summed from them are the very figures summing the lots gives, added in the
-- same order (lot by lot, each lot's totals by type).
--
-- Warehouse food totals: those sums, one row per food, so that a window of the
-- warehouse reads its foods' figures instead of summing every lot each food
-- ever had, which grew with the years. A change of a kept lot row sums its
-- food's range of them again, in their order, rather than adding the change
-- to the row: the row stays the very figures summing the lots gives, to the
-- last bit.
--
-- Kept by the triggers below in the same transaction as every change of the
-- per-lot totals and of a lot's food or type.
--
-- A file made before the template held these rows, or that holds them in an
-- earlier shape, gets them when it is opened: this text runs again there,
-- hence the drops of the earlier shape first and the filling at the end.
DROP TRIGGER IF EXISTS lot_movement_totals_warehouse_after_insert;
DROP TRIGGER IF EXISTS lot_movement_totals_warehouse_after_delete;
DROP TRIGGER IF EXISTS lot_movement_totals_warehouse_after_update;
DROP TRIGGER IF EXISTS lots_warehouse_after_update;
DROP TRIGGER IF EXISTS lots_warehouse_after_delete;
DROP TRIGGER IF EXISTS warehouse_lot_totals_food_after_insert;
DROP TRIGGER IF EXISTS warehouse_lot_totals_food_after_delete;
DROP TRIGGER IF EXISTS warehouse_lot_totals_food_after_update;
DROP VIEW IF EXISTS warehouse_lot_totals_by_rows;
DROP VIEW IF EXISTS warehouse_food_totals_by_rows;
DROP TABLE IF EXISTS warehouse_lot_totals;
DROP TABLE IF EXISTS warehouse_food_totals;

CREATE TABLE warehouse_lot_totals (
    food_id          INTEGER NOT NULL,
    lot_id           INTEGER NOT NULL,
    movement_type    TEXT    NOT NULL,
    quantity_in      REAL    NOT NULL,
    quantity_out     REAL    NOT NULL,
    available_change REAL    NOT NULL,
    PRIMARY KEY (food_id, lot_id, movement_type)
) WITHOUT ROWID;

CREATE TABLE warehouse_food_totals (
    food_id            INTEGER NOT NULL PRIMARY KEY,
    quantity_in        REAL    NOT NULL,
    quantity_out       REAL    NOT NULL,
    quantity_available REAL    NOT NULL
);

-- "return" and "adjustment" count as coming in; what is neither in nor out
-- still lowers what is available.
CREATE VIEW warehouse_lot_totals_by_rows AS
    SELECT l.food_id, t.lot_id, t.movement_type,
           CASE WHEN t.movement_type IN ('incoming', 'return', 'adjustment') THEN t.quantity ELSE 0.0 END
           AS quantity_in,
           CASE WHEN t.movement_type IN ('sale', 'production_input', 'waste') THEN t.quantity ELSE 0.0 END
           AS quantity_out,
           CASE WHEN t.movement_type IN ('incoming', 'return', 'adjustment') THEN t.quantity ELSE -t.quantity END
           AS available_change
      FROM lot_movement_totals t JOIN lots l ON l.id = t.lot_id
     WHERE l.lot_type = 'incoming';

-- The movement triggers replace a total (INSERT OR REPLACE, whose implicit
-- delete fires no delete trigger) or delete it and insert it again: the
-- insert replaces the copy either way.
CREATE TRIGGER lot_movement_totals_warehouse_after_insert AFTER INSERT ON lot_movement_totals
BEGIN
    INSERT OR REPLACE INTO warehouse_lot_totals
        (food_id, lot_id, movement_type, quantity_in, quantity_out, available_change)
        SELECT food_id, lot_id, movement_type, quantity_in, quantity_out, available_change
          FROM warehouse_lot_totals_by_rows WHERE lot_id = NEW.lot_id AND movement_type = NEW.movement_type;
END;

CREATE TRIGGER lot_movement_totals_warehouse_after_delete AFTER DELETE ON lot_movement_totals
BEGIN
    DELETE FROM warehouse_lot_totals
     WHERE food_id = (SELECT food_id FROM lots WHERE id = OLD.lot_id) AND lot_id = OLD.lot_id
       AND movement_type = OLD.movement_type;
END;

CREATE TRIGGER lot_movement_totals_warehouse_after_update AFTER UPDATE ON lot_movement_totals
BEGIN
    DELETE FROM warehouse_lot_totals
     WHERE food_id = (SELECT food_id FROM lots WHERE id = OLD.lot_id) AND lot_id = OLD.lot_id
       AND movement_type = OLD.movement_type;
    INSERT OR REPLACE INTO warehouse_lot_totals
        (food_id, lot_id, movement_type, quantity_in, quantity_out, available_change)
        SELECT food_id, lot_id, movement_type, quantity_in, quantity_out, available_change
          FROM warehouse_lot_totals_by_rows WHERE lot_id = NEW.lot_id AND movement_type = NEW.movement_type;
END;

-- A lot that changes its food or its type takes its rows from one food to
-- another (or out of the warehouse); a deleted lot takes them away.
CREATE TRIGGER lots_warehouse_after_update AFTER UPDATE OF food_id, lot_type ON lots
BEGIN
    DELETE FROM warehouse_lot_totals WHERE food_id = OLD.food_id AND lot_id = OLD.id;
    INSERT INTO warehouse_lot_totals (food_id, lot_id, movement_type, quantity_in, quantity_out, available_change)
        SELECT food_id, lot_id, movement_type, quantity_in, quantity_out, available_change
          FROM warehouse_lot_totals_by_rows WHERE lot_id = NEW.id;
END;

CREATE TRIGGER lots_warehouse_after_delete AFTER DELETE ON lots
BEGIN
    DELETE FROM warehouse_lot_totals WHERE food_id = OLD.food_id AND lot_id = OLD.id;
END;

-- Filled in key order, so that the pages come out full.
INSERT INTO warehouse_lot_totals (food_id, lot_id, movement_type, quantity_in, quantity_out, available_change)
    SELECT food_id, lot_id, movement_type, quantity_in, quantity_out, available_change
      FROM warehouse_lot_totals_by_rows ORDER BY food_id, lot_id, movement_type;

-- Each food's kept lot rows summed in their key order: by lot, each lot's
-- totals by type.
CREATE VIEW warehouse_food_totals_by_rows AS
    SELECT food_id, TOTAL(quantity_in) AS quantity_in, TOTAL(quantity_out) AS quantity_out,
           TOTAL(available_change) AS quantity_available
      FROM warehouse_lot_totals GROUP BY food_id;

INSERT INTO warehouse_food_totals (food_id, quantity_in, quantity_out, quantity_available)
    SELECT food_id, quantity_in, quantity_out, quantity_available FROM warehouse_food_totals_by_rows;

-- Made after the filling above, which sums every food once. A food whose
-- last kept row goes has no row left to sum, hence the delete first.
CREATE TRIGGER warehouse_lot_totals_food_after_insert AFTER INSERT ON warehouse_lot_totals
BEGIN
    DELETE FROM warehouse_food_totals WHERE food_id = NEW.food_id;
    INSERT INTO warehouse_food_totals (food_id, quantity_in, quantity_out, quantity_available)
        SELECT food_id, quantity_in, quantity_out, quantity_available
          FROM warehouse_food_totals_by_rows WHERE food_id = NEW.food_id;
END;

CREATE TRIGGER warehouse_lot_totals_food_after_delete AFTER DELETE ON warehouse_lot_totals
BEGIN
    DELETE FROM warehouse_food_totals WHERE food_id = OLD.food_id;
    INSERT INTO warehouse_food_totals (food_id, quantity_in, quantity_out, quantity_available)
        SELECT food_id, quantity_in, quantity_out, quantity_available
          FROM warehouse_food_totals_by_rows WHERE food_id = OLD.food_id;
END;

-- The lot rows are only ever replaced or deleted, but an update in place
-- would move its figures, and maybe its food.
CREATE TRIGGER warehouse_lot_totals_food_after_update AFTER UPDATE ON warehouse_lot_totals
BEGIN
    DELETE FROM warehouse_food_totals WHERE food_id IN (OLD.food_id, NEW.food_id);
    INSERT INTO warehouse_food_totals (food_id, quantity_in, quantity_out, quantity_available)
        SELECT food_id, quantity_in, quantity_out, quantity_available
          FROM warehouse_food_totals_by_rows WHERE food_id IN (OLD.food_id, NEW.food_id);
END;
