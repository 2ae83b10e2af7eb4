-- The controlled lots that a quality control did not accept and that the
-- list shows (their lot and its food still there): the controls that
-- refused a lot are read here, in a few pages, instead of looking up each
-- one's lot among every lot. Kept by the triggers below in the same
-- transaction as every change of a controlled lot, its lot or its food.
--
-- A file made before the template held this table gets it when it is
-- opened: this text runs again there, hence the drops first and the filling
-- at the end.
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_after_update;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_lot_after_update;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_insert;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_delete;
DROP TRIGGER IF EXISTS quality_control_refused_lots_food_after_update;
DROP VIEW IF EXISTS quality_control_refused_lots_by_rows;
DROP TABLE IF EXISTS quality_control_refused_lots;

CREATE TABLE quality_control_refused_lots (
    quality_control_lot_id INTEGER PRIMARY KEY,
    quality_control_id     INTEGER NOT NULL
);
CREATE INDEX idx_quality_control_refused_lots_control ON quality_control_refused_lots(quality_control_id);

-- What the table holds, derived from the rows; each change below replaces
-- the rows of the controlled lots it touches with what this gives for them.
CREATE VIEW quality_control_refused_lots_by_rows AS
    SELECT cl.id AS quality_control_lot_id, cl.quality_control_id
      FROM quality_control_lots cl JOIN lots l ON l.id = cl.lot_id JOIN foods f ON f.id = l.food_id
     WHERE cl.outcome <> 'accepted';

CREATE TRIGGER quality_control_refused_lots_after_insert AFTER INSERT ON quality_control_lots
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows WHERE quality_control_lot_id = NEW.id;
END;
CREATE TRIGGER quality_control_refused_lots_after_delete AFTER DELETE ON quality_control_lots
BEGIN
    DELETE FROM quality_control_refused_lots WHERE quality_control_lot_id = OLD.id;
END;
CREATE TRIGGER quality_control_refused_lots_after_update AFTER UPDATE OF id, quality_control_id, lot_id, outcome
    ON quality_control_lots
BEGIN
    DELETE FROM quality_control_refused_lots WHERE quality_control_lot_id IN (OLD.id, NEW.id);
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows WHERE quality_control_lot_id = NEW.id;
END;

-- A lot or a food that comes or goes (or changes) brings in or takes out
-- the controlled lots of that lot, or of that food's lots.
CREATE TRIGGER quality_control_refused_lots_lot_after_insert AFTER INSERT ON lots
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_lot_after_delete AFTER DELETE ON lots
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = OLD.id);
END;
CREATE TRIGGER quality_control_refused_lots_lot_after_update AFTER UPDATE OF id, food_id ON lots
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id IN (OLD.id, NEW.id));
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT id FROM quality_control_lots WHERE lot_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_insert AFTER INSERT ON foods
BEGIN
    INSERT OR REPLACE INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                           WHERE l.food_id = NEW.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_delete AFTER DELETE ON foods
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                       WHERE l.food_id = OLD.id);
END;
CREATE TRIGGER quality_control_refused_lots_food_after_update AFTER UPDATE OF id ON foods
BEGIN
    DELETE FROM quality_control_refused_lots
     WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                       WHERE l.food_id IN (OLD.id, NEW.id));
    INSERT INTO quality_control_refused_lots
        SELECT * FROM quality_control_refused_lots_by_rows
         WHERE quality_control_lot_id IN (SELECT cl.id FROM lots l JOIN quality_control_lots cl ON cl.lot_id = l.id
                                           WHERE l.food_id = NEW.id);
END;

INSERT INTO quality_control_refused_lots SELECT * FROM quality_control_refused_lots_by_rows;
