CREATE TABLE t (a INT); -- comment ; here
INSERT INTO t VALUES ('a;b', "c;d", 'it''s', 'back\'';');
/* block ; comment */
DELIMITER //
CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END//
DELIMITER ;
SELECT `we;ird` FROM t # hash ;
;
