-- Text search over the foods: a trigram index of each food's name and GTIN,
-- which many lists show beside their own rows, so that a search finds the
-- foods whose texts may hold it here instead of testing every food's. The
-- index only narrows: each food it finds is then tested by the list's own
-- search. Folded as 15_text_search.sql folds.
--
-- Contentless and kept by the triggers below in the same transaction as every
-- change of the texts; a contentless index forgets a row only when given the
-- texts it was indexed with.
--
-- A file made before the template held this index gets it when it is opened:
-- this text runs again there, hence the drops first and the filling at the
-- end.
DROP TRIGGER IF EXISTS foods_text_search_after_insert;
DROP TRIGGER IF EXISTS foods_text_search_after_delete;
DROP TRIGGER IF EXISTS foods_text_search_after_update;
DROP TABLE IF EXISTS food_text_search;

CREATE VIRTUAL TABLE food_text_search USING fts5(
    name, gtin, content='', detail=none, columnsize=0, tokenize='trigram case_sensitive 0');

CREATE TRIGGER foods_text_search_after_insert AFTER INSERT ON foods
BEGIN
    INSERT INTO food_text_search (rowid, name, gtin) VALUES (NEW.id, NEW.name, NEW.gtin);
END;
CREATE TRIGGER foods_text_search_after_delete AFTER DELETE ON foods
BEGIN
    INSERT INTO food_text_search (food_text_search, rowid, name, gtin) VALUES ('delete', OLD.id, OLD.name, OLD.gtin);
END;
CREATE TRIGGER foods_text_search_after_update AFTER UPDATE OF id, name, gtin ON foods
BEGIN
    INSERT INTO food_text_search (food_text_search, rowid, name, gtin) VALUES ('delete', OLD.id, OLD.name, OLD.gtin);
    INSERT INTO food_text_search (rowid, name, gtin) VALUES (NEW.id, NEW.name, NEW.gtin);
END;

INSERT INTO food_text_search (rowid, name, gtin) SELECT id, name, gtin FROM foods;
-- Filled in one pass, the index is left in one piece.
INSERT INTO food_text_search (food_text_search) VALUES ('optimize');
