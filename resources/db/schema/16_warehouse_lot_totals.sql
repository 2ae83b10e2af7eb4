-- Warehouse lot totals: each bought lot's per-type totals as the warehouse
-- situation counts them (coming in, going out, and the change of what is
-- available), keyed by the lot's food first. A window of the warehouse then
-- reads its foods' rows as one range each, in lot order, instead of looking up
-- the totals of every lot the food ever had one by one, which grew with the
-- years. A row is a copy of one total, never a sum: a change touches only the
-- rows of its own lot, and the figures summed from them are the very figures
-- summing the lots gives, added in the same order (lot by lot, each lot's
-- totals by type).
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
DROP VIEW IF EXISTS warehouse_lot_totals_by_rows;
DROP TABLE IF EXISTS warehouse_lot_totals;

CREATE TABLE warehouse_lot_totals (
    food_id          INTEGER NOT NULL,
    lot_id           INTEGER NOT NULL,
    movement_type    TEXT    NOT NULL,
    quantity_in      REAL    NOT NULL,
    quantity_out     REAL    NOT NULL,
    available_change REAL    NOT NULL,
    PRIMARY KEY (food_id, lot_id, movement_type)
) WITHOUT ROWID;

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
